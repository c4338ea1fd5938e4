// The notes mode against the real back end: creating, autosaving, tags, renaming, moving by
// dragging (pressed with xdotool: WebDriver's pointer actions fire no HTML5 drag events in
// WebKit), deleting, importing and inserting images through the native pickers, the preview's
// copy buttons and review comments. Every change is checked on disk.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { Desktop, sandbox, sleep, startReleaseListing, until } from "./support.mjs";

let app;
let listing;
let vault;
const imports = join(sandbox, "home", "imports");

// A 1×1 PNG.
const png = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==",
  "base64",
);

before(async () => {
  mkdirSync(imports, { recursive: true });
  writeFileSync(join(imports, "alpha.md"), "# Alpha\n");
  writeFileSync(join(imports, "beta.txt"), "beta text\n");
  writeFileSync(join(sandbox, "home", "pixel.png"), png);
  listing = await startReleaseListing([]);
  app = await Desktop.start({ releaseUrl: listing.url });
  await app.continueLocallyAndCreateVault();
  await app.skipTour();
  vault = (await app.invoke("notes_root", { custom: null })).value;
  await app.go("/notes");
  await app.waitFor("[data-testid=notebook-page]");
});

after(async () => {
  await app?.stop();
  listing?.server.close();
});

const rows = () =>
  app.browser.execute(() =>
    [...document.querySelectorAll("[data-testid=note-row]")].map((row) => row.querySelector("[data-testid=note-row-name]")?.textContent),
  );

async function clickOn(selector) {
  const element = await app.$(selector);
  await element.waitForExist();
  await element.scrollIntoView({ block: "center" });
  await element.click();
}

const title = () => app.text("[data-testid=note-title]");

async function typeInEditor(text) {
  await app.fill("[data-testid=note-textarea]", text);
}

async function waitSaved(path, content) {
  await until(`${path} to hold the draft`, () => existsSync(path) && readFileSync(path, "utf8") === content);
}

const drag = (from, to) => app.mouseDrag(from, to);

test("an empty vault offers the first note; typing is saved by itself", async () => {
  await until("the empty vault", async () => (await app.text("[data-testid=notes-sidebar]"))?.includes("No notes yet."));
  await app.clickText("Create your first note");
  await until("the new note", async () => (await title()) === "Untitled");
  const path = join(vault, "Untitled.md");
  assert.equal(readFileSync(path, "utf8"), "");
  await typeInEditor("# Plan\n\nRestart nginx, then check the disk.\n\n```\nsudo systemctl restart nginx\n```\n");
  await waitSaved(path, "# Plan\n\nRestart nginx, then check the disk.\n\n```\nsudo systemctl restart nginx\n```\n");
  await until("Saved", async () => (await app.text("[data-testid=save-state]")).includes("Saved"));
  await app.waitFor("[data-testid=note-preview] .code-block button.copy-code-btn[data-copy-code]");
  await (await app.$("[data-testid=note-preview] .copy-code-btn")).click();
  await until("the copied class", () => app.exists(".copy-code-btn.copied"));
  await until("the code on the clipboard", () => app.clipboard() === "sudo systemctl restart nginx");
  await app.screenshot("notes-editor");
});

test("tags are written into the front matter", async () => {
  const path = join(vault, "Untitled.md");
  await app.clickText("Add tag", "button[aria-label='Add tag']");
  await app.fill("[data-testid=tag-input]", "#ops");
  await app.browser.keys(["Enter"]);
  await app.fill("[data-testid=tag-input]", "OPS");
  await app.browser.keys(["Enter"]);
  await app.fill("[data-testid=tag-input]", "db");
  await app.browser.keys(["Escape"]);
  await until("the tag on disk", () => readFileSync(path, "utf8").startsWith("---\ntags: [ops]\n---\n\n# Plan"));
  await clickOn("button[aria-label='Remove tag ops']");
  await until("the block to go", () => readFileSync(path, "utf8").startsWith("\n# Plan"));
});

test("rename, new folder, drag into it and back to the root", async () => {
  await (await app.$("[data-testid=note-row][data-kind=note]")).doubleClick();
  await app.waitFor("[data-testid=rename-field]");
  await app.fill("[data-testid=rename-field]", "Runbook plan");
  await app.browser.keys(["Enter"]);
  await until("the renamed file", () => existsSync(join(vault, "Runbook plan.md")) && !existsSync(join(vault, "Untitled.md")));
  await until("the editor to follow", async () => (await title()) === "Runbook plan");

  await clickOn("button[title='New folder in vault']");
  await until("the folder", () => existsSync(join(vault, "New Folder")));
  await until("the folder row", async () => (await rows()).includes("New Folder"));
  await drag("[data-testid=note-row][data-kind=note]", "[data-testid=note-row][data-kind=folder]");
  const moved = join(vault, "New Folder", "Runbook plan.md");
  await until("the moved note", () => existsSync(moved));
  await until("the editor and the current folder to follow the move", async () =>
    (await title()) === "Runbook plan" && (await app.exists("button[title='New note in New Folder']")));

  // Below the rows, on the tree's free space. A drag whose keys were lost is tried once more.
  const freeSpace = await app.centreOf("[data-testid=note-tree]", [40, 150]);
  await drag("[data-testid=note-row][data-kind=note]", freeSpace);
  const back = () => existsSync(join(vault, "Runbook plan.md"));
  await until("the note back in the root", back, 4000).catch(() => drag("[data-testid=note-row][data-kind=note]", freeSpace));
  await until("the note back in the root", back);
  await drag("[data-testid=note-row][data-kind=folder]", "[data-testid=note-row][data-kind=folder]");
  await sleep(300);
  assert.ok(existsSync(join(vault, "New Folder")));
});

test("import several files, then insert an image", async () => {
  await clickOn("button[title='Import files from disk']");
  await app.answerPickerWithAll("^Import notes$", imports);
  await until("both imported", () => existsSync(join(vault, "alpha.md")) && existsSync(join(vault, "beta.txt")));
  await until("the last import open", async () => ["beta.txt", "alpha"].includes(await title()));

  await clickOn("[data-testid=note-row][data-kind=note] [data-testid=note-row-name]");
  await clickOn("button[title='Insert image']");
  await app.answerPicker("^Insert image$", join(sandbox, "home", "pixel.png"), { folder: false });
  await until("the image markdown", async () =>
    /!\[image\]\(<attachments\/[^>]+\.png>\)/.test(await app.browser.execute(() => document.querySelector("[data-testid=note-textarea]").value)),
  );
  const attachments = readdirSync(join(vault, "attachments"));
  assert.equal(attachments.length, 1);
  await until("the data URL image", () =>
    app.browser.execute(() => document.querySelector("[data-testid=note-preview] img[data-note-image-index='0']")?.getAttribute("src")?.startsWith("data:image/png")),
  );

  // Full screen, the image holds the keyboard until it closes, then hands it back.
  // Opened from its button with the keyboard, as a person reaching it with Tab does.
  await clickOn("[data-testid=note-preview] img[data-note-image-index='0']");
  const opener = "button[aria-label='View image full screen']";
  await app.waitFor(opener);
  await app.browser.execute((opener) => document.querySelector(opener).focus(), opener);
  app.pressKeys(["Return"]);
  await app.waitFor("[data-testid=image-full-screen]");
  await until("the viewer to have the keyboard", async () => (await app.focusShown()).label === "Close");
  assert.deepEqual(await app.focusShown(), { label: "Close", ring: true });
  await app.watchFocus("[data-testid=image-full-screen]");
  app.pressKeys(["Tab", "Tab", "shift+Tab"]);
  assert.deepEqual(await app.focusLeaks(3), []);
  assert.equal((await app.focusShown()).label, "Close");
  app.pressKeys(["Escape"]);
  await app.waitGone("[data-testid=image-full-screen]");
  assert.equal((await app.focusShown()).label, "View image full screen");
});

// The vault locks (from the palette) while the image is full screen: the lock screen has the keys.
// Tab and Shift+Tab go round its own controls, showing where they are, and its Escape leaves the
// image open for after the unlock.
test("locked with an image full screen, Tab and Escape are the lock screen's", async () => {
  const opener = "button[aria-label='View image full screen']";
  if (!(await app.exists(opener))) await clickOn("[data-testid=note-preview] img[data-note-image-index='0']");
  await app.waitFor(opener);
  await app.browser.execute((opener) => document.querySelector(opener).focus(), opener);
  app.pressKeys(["Return"]);
  await app.waitFor("[data-testid=image-full-screen]");
  await until("the viewer to have the keyboard", async () => (await app.focusShown()).label === "Close");
  app.pressKeys(["ctrl+k"]);
  await app.waitFor("[cmdk-dialog]");
  await app.fill("[cmdk-input]", "lock vault");
  await sleep(150);
  app.pressKeys(["Return"]);
  await app.waitFor("[data-testid=vault-overlay]");
  await until("the password field to have the keyboard", () => app.browser.execute(() => document.activeElement?.id === "master-password"));

  const focused = () => app.browser.execute(() => document.activeElement?.dataset.testid ?? document.activeElement?.id ?? null);
  const steps = [
    ["Tab", "Unlock"],
    ["Tab", "workspace-switcher"],
    ["shift+Tab", "Unlock"],
    ["shift+Tab", "master-password"],
    ["shift+Tab", "workspace-switcher"],
  ];
  for (const [key, expected] of steps) {
    app.pressKeys([key]);
    await until(`${key} to reach ${expected}`, async () => {
      const { label } = await app.focusShown();
      return label === expected || (await focused()) === expected;
    }, 3000).catch(async () => {
      throw new Error(`${key} left the keyboard at ${JSON.stringify([await focused(), await app.focusShown()])}, not ${expected}`);
    });
    assert.equal((await app.focusShown()).ring, true, `${expected} shows that it has the keyboard`);
  }

  app.pressKeys(["Escape"]);
  await sleep(300);
  await app.unlock("correct horse", "[data-testid=vault-overlay]");
  assert.equal(await app.exists("[data-testid=image-full-screen]"), true);
  app.pressKeys(["Escape"]);
  await app.waitGone("[data-testid=image-full-screen]");
});

// The X clipboard does not hand images to the page here, so the paste carries its file itself.
test("a pasted image is stored in the vault with its type's extension and embedded", async () => {
  await app.browser.execute(() => {
    const field = document.querySelector("[data-testid=note-textarea]");
    field.focus();
    field.setSelectionRange(field.value.length, field.value.length);
    const data = new DataTransfer();
    data.items.add(new File(['<svg xmlns="http://www.w3.org/2000/svg"/>'], "drawing.svg", { type: "image/svg+xml" }));
    field.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  });
  await until("the svg attachment", () => readdirSync(join(vault, "attachments")).some((name) => name.endsWith(".svg")));
  await until("its markdown", async () =>
    /!\[image\]\(<attachments\/[^>]+\.svg>\)/.test(await app.browser.execute(() => document.querySelector("[data-testid=note-textarea]").value)),
  );
});

test("a review comment on a passage of the preview", async () => {
  await clickOn("[data-testid=note-row][data-kind=note][data-path$='Runbook plan.md']");
  await until("the note", async () => (await title()) === "Runbook plan");
  await until("the preview", async () => (await app.text("[data-testid=note-preview]"))?.includes("Restart nginx"));
  await app.browser.execute(() => {
    const paragraph = [...document.querySelectorAll("[data-testid=note-preview] p")].find((p) => p.textContent.includes("Restart nginx"));
    const text = paragraph.firstChild;
    const range = document.createRange();
    range.setStart(text, 0);
    range.setEnd(text, "Restart nginx".length);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
  });
  await clickOn("button[title='Comment selected text']");
  await app.fill("[data-testid=pending-comment] textarea", "Check the upstream first");
  await app.clickText("Add comment");
  await app.waitToast("Comment added");
  await until("the mark", async () => (await app.text("[data-testid=note-preview] mark.tessak-comment-anchor")) === "Restart nginx");
  const threads = join(vault, ".tessak", "comments", "runbooks");
  // The thread files; the lock that installations sharing the folder take beside them is none.
  const files = readdirSync(threads)
    .filter((name) => name.endsWith(".json"))
    .map((name) => readFileSync(join(threads, name), "utf8"));
  assert.equal(files.length, 1);
  const [stored] = JSON.parse(files[0]).threads ?? [JSON.parse(files[0])].flat();
  assert.equal(stored.anchorText, "Restart nginx");
  assert.equal(stored.anchorLine, null);
  assert.equal(stored.messages[0].body, "Check the upstream first");
  await app.screenshot("notes-comment");
});

// Reached with the keys: the row's menu, its Delete, and Escape in the dialog. The keys go back
// to the menu's button, and Tab goes on from there.
test("a dialog opened from a row's menu hands the keyboard back to the menu's button", async () => {
  const trigger = "[data-testid=note-row][data-kind=note][data-path$='Runbook plan.md'] button[aria-label='Note actions']";
  await app.waitFor(trigger);
  await app.browser.execute((trigger) => document.querySelector(trigger).focus(), trigger);
  app.pressKeys(["Return"]);
  await until("the menu on its first item", () => app.browser.execute(() => document.activeElement?.getAttribute("role") === "menuitem"));
  await until("Delete chosen with the arrows", async () => {
    if ((await app.browser.execute(() => document.activeElement?.textContent)) === "Delete") return true;
    app.pressKeys(["Down"]);
    return false;
  });
  app.pressKeys(["Return"]);
  await app.waitFor("[data-testid=confirm-delete]");
  await until("Cancel to have the keyboard", async () => (await app.focusShown()).label === "Cancel");
  await sleep(300); // the menu hands the keyboard back to its button as it goes
  app.pressKeys(["Escape"]);
  await app.waitGone("[data-testid=confirm-delete]");
  await until("the menu's button to have the keyboard", () => app.browser.execute((trigger) => document.activeElement === document.querySelector(trigger), trigger), 3000).catch(async () => {
    throw new Error(`the keyboard is at ${await app.browser.execute(() => document.activeElement?.outerHTML.slice(0, 200))}`);
  });
  assert.deepEqual(await app.focusShown(), { label: "Note actions", ring: true });
  app.pressKeys(["Tab"]);
  await until("the next control", () => app.browser.execute((trigger) => document.activeElement !== document.querySelector(trigger), trigger), 3000);
  assert.equal(await app.browser.execute(() => document.activeElement?.closest("[data-testid=notebook-page]") !== null), true, "Tab goes on inside the notebook");
  assert.ok(existsSync(join(vault, "Runbook plan.md")));
});

test("deleting the open note asks first and opens the next one", async () => {
  const target = "[data-testid=note-row][data-kind=note][data-path$='Runbook plan.md']";
  await (await app.$(`${target} button[aria-label='Note actions']`)).click();
  await app.clickText("Delete", "[role=menuitem]");
  await app.waitFor("[data-testid=confirm-delete]");
  assert.match(await app.text("[data-testid=confirm-delete]"), /Delete note\?Runbook plan will be permanently deleted\. This can't be undone\./);
  // Opened by a click, it shows at once which button has the keyboard.
  await until("Cancel's ring", async () => (await app.focusShown()).ring, 3000).catch(async () => {
    throw new Error(`no visible focus: ${JSON.stringify(await app.focusShown())}`);
  });
  assert.deepEqual(await app.focusShown(), { label: "Cancel", ring: true });
  await sleep(300); // the dialog's opening animation
  await app.clickText("Delete", "[data-testid=confirm-delete] button");
  await app.waitGone("[data-testid=confirm-delete]");
  await until("the file to go", () => !existsSync(join(vault, "Runbook plan.md")));
  await until("another note open", async () => (await title()) !== "Runbook plan");
});

// Confirmed by keys, Delete takes the row and its menu's button with it: the keyboard goes on to
// the next row's button (here the last note goes: the one before), with its ring, rather than to
// the top of the page.
test("a note deleted by keys hands the keyboard to a neighbouring row's button", async () => {
  const tree = () => app.browser.execute(() => [...document.querySelectorAll("[data-testid=note-row]")].map((row) => ({ path: row.dataset.path, kind: row.dataset.kind })));
  const before = await tree();
  const at = before.findLastIndex((row) => row.kind === "note");
  assert.ok(at >= 1, JSON.stringify(before));
  const [victim, expected] = [before[at].path, (before[at + 1] ?? before[at - 1]).path];
  await app.chooseFromMenuByKeys(`[data-testid=note-row][data-path='${victim}'] button[aria-label='Note actions']`, "Delete");
  await app.waitFor("[data-testid=confirm-delete]");
  await until("Cancel to have the keyboard", async () => (await app.focusShown()).label === "Cancel");
  await app.browser.keys(["Tab"]);
  await until("the dialog's Delete", async () => (await app.focusShown()).label === "Delete");
  await app.browser.keys(["Enter"]);
  await until("the file to go", () => !existsSync(victim));
  const where = () => app.browser.execute(() => [document.activeElement?.closest("[data-testid=note-row]")?.dataset.path ?? document.activeElement?.outerHTML.slice(0, 120), document.activeElement?.getAttribute("aria-label")]);
  await until("the next row's button", async () => JSON.stringify(await where()) === JSON.stringify([expected, "Note actions"]), 3000).catch(async () => {
    throw new Error(`the keyboard is at ${JSON.stringify(await where())}, not the menu button of ${expected}`);
  });
  assert.deepEqual(await app.focusShown(), { label: "Note actions", ring: true });
});
