import { afterEach, describe, expect, it } from "vitest";

import { restoreFocus, returnPoint } from "../../src/lib/keyboardFocus";

// The element that had the keyboard before a dialog opened, another dialog still open under the
// closing one, and the field of a screen shown meanwhile (the vault's lock).
function page() {
  document.body.innerHTML = `
    <main><button id="before">open</button></main>
    <div role="dialog" tabindex="-1" id="under"><button>inside</button></div>
    <input id="lock-field" />`;
  return document.getElementById("before") as HTMLButtonElement;
}

afterEach(() => {
  document.body.innerHTML = "";
});

describe("restoreFocus", () => {
  it("hands the keyboard back to where it was before", () => {
    const before = page();
    restoreFocus(before);
    expect(document.activeElement).toBe(before);
  });

  it("leaves it with whatever took it meanwhile", () => {
    const before = page();
    (document.getElementById("lock-field") as HTMLInputElement).focus();
    restoreFocus(before);
    expect(document.activeElement?.id).toBe("lock-field");
  });

  it.each([
    ["gone", (before: HTMLElement) => before.remove()],
    ["out of reach", (before: HTMLElement) => before.parentElement!.setAttribute("inert", "")],
  ])("gives it to the dialog still open when the element is %s", (_, spoil) => {
    const before = page();
    spoil(before);
    restoreFocus(before);
    expect(document.activeElement?.id).toBe("under");
  });

  it("takes it back from inside the overlay that is closing", () => {
    const before = page();
    const closing = document.getElementById("under")!;
    closing.querySelector("button")!.focus();
    restoreFocus(before, closing);
    expect(document.activeElement).toBe(before);
  });
});

describe("returnPoint", () => {
  it("is the menu's button for an item of a drop-down menu, and the element itself elsewhere", () => {
    document.body.innerHTML = `
      <button id="menu-button" aria-haspopup="menu">Actions</button>
      <div role="menu" aria-labelledby="menu-button"><div role="menuitem" tabindex="-1" id="item">Delete</div></div>
      <div role="menu" data-pointer-menu><button id="loose">Rename</button></div>
      <button id="plain">plain</button>`;
    const byId = (id: string) => document.getElementById(id);
    expect(returnPoint(byId("item"))).toBe(byId("menu-button"));
    expect(returnPoint(byId("loose"))).toBe(byId("loose"));
    expect(returnPoint(byId("plain"))).toBe(byId("plain"));
    expect(returnPoint(null)).toBe(null);
  });
});
