import { afterEach, describe, expect, it } from "vitest";

import { keyboardBackToTerminal, returnKeyboardToTerminal } from "../../src/terminal/focus";

// Two panes (the second active), a toolbar button and a dialog field, as the workspace lays
// them out.
function workspace() {
  document.body.innerHTML = `
    <div id="root">
      <button id="split">split</button>
      <div data-testid="terminal-pane" data-active="false"><textarea class="xterm-helper-textarea" id="first"></textarea></div>
      <div data-testid="terminal-pane" data-active="true"><textarea class="xterm-helper-textarea" id="second"></textarea></div>
    </div>
    <input id="dialog-field" />`;
  return {
    root: document.getElementById("root"),
    button: document.getElementById("split") as HTMLButtonElement,
  };
}

const twoFrames = () => new Promise((done) => setTimeout(done, 100));

afterEach(() => {
  document.body.innerHTML = "";
});

describe("returnKeyboardToTerminal", () => {
  it.each([
    ["the pressed button", (button: HTMLElement) => button.focus()],
    ["nothing (the page)", () => (document.activeElement as HTMLElement | null)?.blur()],
  ])("takes the keyboard from %s to the active pane", async (_, focusBefore) => {
    const { root, button } = workspace();
    focusBefore(button);
    returnKeyboardToTerminal(root, button);
    await twoFrames();
    expect(document.activeElement?.id).toBe("second");
  });

  it("leaves the keyboard where a dialog or field took it meanwhile", async () => {
    const { root, button } = workspace();
    button.focus();
    returnKeyboardToTerminal(root, button);
    (document.getElementById("dialog-field") as HTMLInputElement).focus();
    await twoFrames();
    expect(document.activeElement?.id).toBe("dialog-field");
  });
});

describe("keyboardBackToTerminal", () => {
  it("gives the active pane the keyboard a closed dialog left nowhere", () => {
    const { root } = workspace();
    keyboardBackToTerminal(root);
    expect(document.activeElement?.id).toBe("second");
  });

  it("leaves it where something took it meanwhile", () => {
    const { root } = workspace();
    (document.getElementById("dialog-field") as HTMLInputElement).focus();
    keyboardBackToTerminal(root);
    expect(document.activeElement?.id).toBe("dialog-field");
  });
});
