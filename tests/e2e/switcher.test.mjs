// The workspace switcher against the real back end: its enable rules, the native pickers
// (answered with xdotool), and the remove, delete, export and restore dialogs.
import assert from "node:assert/strict";
import { existsSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { Desktop, sandbox, sleep, startReleaseListing, until } from "./support.mjs";

let app;
let listing;
const second = join(sandbox, "home", "Second");
const restored = join(sandbox, "home", "Restored");
const backup = join(sandbox, "home", "second.tessakbackup");

before(async () => {
  listing = await startReleaseListing([]);
  app = await Desktop.start({ releaseUrl: listing.url });
  await app.continueLocallyAndCreateVault("first pass");
  await app.skipTour();
});

after(async () => {
  await app?.stop();
  listing?.server.close();
});

async function openMenu() {
  await (await app.$("[data-testid=workspace-switcher]")).click();
  await app.waitFor("[role=menu]");
}

async function closeMenu() {
  app.pressKeys(["Escape"]);
  await app.waitGone("[role=menu]");
}

const menuItems = () =>
  app.browser.execute(() =>
    [...document.querySelectorAll("[role=menu] [role=menuitem]")].map((item) => [
      item.textContent.trim(),
      item.hasAttribute("data-disabled"),
    ]),
  );

test("with one workspace, removing and deleting are disabled", async () => {
  assert.match(await app.text("[data-testid=workspace-switcher]"), /^PersonalStored on this device$/);
  await openMenu();
  const items = Object.fromEntries(await menuItems());
  assert.equal(items["Remove active from app"], true);
  assert.equal(items["Delete active folder"], true);
  assert.equal(items["Open existing workspace"], false);
  assert.equal(items["Restore from backup"], false);
  await closeMenu();
});

test("a cancelled picker does nothing; a chosen folder opens as a new workspace", async () => {
  await openMenu();
  await app.clickText("Open existing workspace", "[role=menuitem]");
  await app.answerPicker("^Open Tessak workspace$", null);
  await sleep(300);
  assert.equal(await app.exists("[data-testid=main-shell]"), true);

  mkdirSync(second, { recursive: true });
  await openMenu();
  await app.clickText("Open existing workspace", "[role=menuitem]");
  await app.answerPicker("^Open Tessak workspace$", second);
  await app.waitToast("Workspace opened");
  await app.createVault("second pass");
  await app.skipTour();
  assert.ok(existsSync(join(second, "tessak.workspace.json")));
  // A folder adopted without a manifest is named "Workspace".
  assert.match(await app.text("[data-testid=workspace-switcher]"), /^WorkspaceStored in your folder$/);
});

test("the delete dialog needs the exact name, case included", async () => {
  await openMenu();
  const items = Object.fromEntries(await menuItems());
  assert.equal(items["Delete active folder"], false);
  await app.clickText("Delete active folder", "[role=menuitem]");
  await app.waitFor("[data-testid=workspace-dialog-delete]");
  await app.fill("[data-testid=workspace-dialog-delete] input", "workspace");
  assert.equal(await app.isDisabled("Delete folder"), true);
  await app.fill("[data-testid=workspace-dialog-delete] input", "Workspace");
  assert.equal(await app.isDisabled("Delete folder"), false);
  await app.clickText("Cancel");
  await app.waitGone("[data-testid=workspace-dialog-delete]");
  assert.ok(existsSync(second));
  // Opened from the menu, the dialog gives the keyboard back to the menu's button.
  await until("the switcher to have the keyboard", () => app.browser.execute(() => document.activeElement?.dataset.testid === "workspace-switcher"), 3000);
});

test("export asks for a destination and a password of eight characters, not counting blanks", async () => {
  await openMenu();
  await app.clickText("Export encrypted backup", "[role=menuitem]");
  const picker = await app.nativeWindow("^Export encrypted workspace backup$");
  assert.ok(picker);
  await app.answerPicker("^Export encrypted workspace backup$", backup, { save: true });
  await app.waitFor("[data-testid=workspace-dialog-export]");
  assert.ok((await app.text("[data-testid=workspace-dialog-export]")).includes(backup));
  await app.fill("#backup-password", "1234567   ");
  assert.equal(await app.isDisabled("Export backup"), true);
  await app.fill("#backup-password", "12345678");
  assert.equal(await app.isDisabled("Export backup"), false);
  await app.clickText("Export backup");
  await app.waitToast("Workspace backup exported");
  await app.waitGone("[data-testid=workspace-dialog-export]");
  assert.ok(existsSync(backup));
});

test("restore picks the backup and an empty folder, then opens the copy", async () => {
  mkdirSync(restored, { recursive: true });
  await openMenu();
  await app.clickText("Restore from backup", "[role=menuitem]");
  await app.answerPicker("^Restore Tessak workspace backup$", backup, { folder: false });
  await app.answerPicker("^Choose empty restore folder$", restored);
  await app.waitFor("[data-testid=workspace-dialog-restore]");
  await app.fill("#backup-password", "wrong password");
  await app.clickText("Restore backup");
  await app.waitToast("Could not restore backup");
  assert.equal(await app.exists("[data-testid=workspace-dialog-restore]"), true, "a failure keeps the dialog");
  await app.fill("#backup-password", "12345678");
  await app.clickText("Restore backup");
  await app.waitToast("Workspace backup restored");
  // The copy carries the second workspace's vault.
  await app.unlock("second pass");
  await app.skipTour();
  assert.ok(existsSync(join(restored, "tessak.workspace.json")));
});

test("switching goes back to the vault of the chosen workspace; remove takes it off the list", async () => {
  await openMenu();
  const entries = await app.browser.execute(() =>
    [...document.querySelectorAll("[role=menu] [data-workspace-id]")].map((item) => item.textContent.trim()),
  );
  assert.equal(entries.length, 3);
  await app.clickText(entries.find((entry) => entry.startsWith("Personal")), "[role=menuitem]");
  await app.waitToast("Workspace switched");
  await app.unlock("first pass");
  assert.match(await app.text("[data-testid=workspace-switcher]"), /^Personal/);

  await openMenu();
  assert.equal(Object.fromEntries(await menuItems())["Delete active folder"], true, "the app-data workspace is never deleted here");
  await app.clickText("Remove active from app", "[role=menuitem]");
  await app.waitFor("[data-testid=workspace-dialog-remove]");
  await app.clickText("Remove from app");
  await app.waitToast("Workspace removed from app");
  const list = await app.invoke("workspace_list");
  assert.equal(list.value.length, 2);
  assert.ok(!list.value.some((workspace) => workspace.name === "Personal"));
  await until("the vault screen of the next workspace", () => app.exists("[data-testid=vault-screen]"));
});
