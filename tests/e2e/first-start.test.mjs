// A first start through the real program: onboarding into a folder workspace, creating the
// vault, the tour's welcome, locking and unlocking over the mounted shell, and the routes.
import assert from "node:assert/strict";
import { existsSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { isDeepStrictEqual } from "node:util";
import { after, before, test } from "node:test";

import { Desktop, sandbox, sleep, startReleaseListing, until } from "./support.mjs";

let app;
let listing;
const folder = join(sandbox, "home", "Work", "Ops");

before(async () => {
  listing = await startReleaseListing([]);
  app = await Desktop.start({ releaseUrl: listing.url });
});

after(async () => {
  await app?.stop();
  listing?.server.close();
});

test("the page's own text menu offers field actions, and nothing over plain text", async () => {
  await app.waitFor("[data-testid=onboarding-screen]");
  const menu = () =>
    app.browser.execute(() =>
      [...document.querySelectorAll("[data-testid=text-field-menu] [role=menuitem]")].map((item) => [
        item.textContent,
        item.disabled,
      ]),
    );
  await (await app.$("h1")).click({ button: "right" });
  await sleep(200);
  assert.deepEqual(await menu(), []);

  await (await app.$("#workspace-name")).click({ button: "right" });
  await app.waitFor("[data-testid=text-field-menu]");
  assert.deepEqual(await menu(), [
    ["ВырезатьCtrl+X", true],
    ["ВставитьCtrl+V", false],
    ["Выделить всёCtrl+A", false],
  ]);
  await app.clickText("Выделить всёCtrl+A", "[role=menuitem]");
  await app.waitGone("[data-testid=text-field-menu]");
  await (await app.$("#workspace-name")).click({ button: "right" });
  await app.waitFor("[data-testid=text-field-menu]");
  assert.deepEqual((await menu()).map(([label]) => label), ["ВырезатьCtrl+X", "КопироватьCtrl+C", "ВставитьCtrl+V", "Выделить всёCtrl+A"]);
  await app.clickText("КопироватьCtrl+C", "[role=menuitem]");
  await until("the clipboard", () => app.clipboard() === "Personal");
  app.pressKeys(["Escape"]);
});

test("onboarding needs a folder and creates the workspace there", async () => {
  await app.waitFor("[data-testid=onboarding-screen]");
  assert.equal(await app.browser.execute(() => document.getElementById("workspace-name").value), "Personal");
  assert.match(await app.browser.execute(() => document.getElementById("workspace-folder").value), /Tessak\/Personal$/);
  await app.fill("#workspace-folder", "   ");
  assert.equal(await app.isDisabled("Use this workspace"), true);
  mkdirSync(join(sandbox, "home", "Work"), { recursive: true });
  await app.fill("#workspace-name", "  Ops  ");
  await app.fill("#workspace-folder", `  ${folder} `);
  assert.equal(await app.isDisabled("Use this workspace"), false);
  await app.clickText("Use this workspace");
  await app.waitFor("[data-testid=vault-screen]");
  await app.waitToast("Workspace selected");
  assert.ok(existsSync(join(folder, "tessak.workspace.json")));
  const info = await app.invoke("workspace_info", { notesVaultPath: null });
  assert.equal(info.value.name, "Ops");
  assert.equal(info.value.rootPath, folder);
});

test("the vault screen refuses short and mismatching passwords before any command", async () => {
  assert.equal(await app.text("[data-testid=vault-screen] h1"), "Tessak");
  assert.equal(await app.exists("#master-confirm"), true, "create mode asks for a confirmation");
  assert.equal(await app.browser.execute(() => document.activeElement?.id), "master-password");
  await app.fill("#master-password", "abc");
  await app.fill("#master-confirm", "abc");
  await app.clickText("Create vault");
  assert.equal(await app.text("[data-testid=vault-error]"), "Master password must be at least 4 characters.");
  await app.fill("#master-password", "abcd");
  await app.fill("#master-confirm", "abce");
  await app.clickText("Create vault");
  assert.equal(await app.text("[data-testid=vault-error]"), "Passwords do not match.");
  assert.deepEqual(await app.invoke("vault_exists"), { ok: true, value: false });
  await app.screenshot("vault-create");

  await app.fill("#master-confirm", "abcd");
  await app.clickText("Create vault");
  await app.waitFor("[data-testid=main-shell]", 60000);
  await app.waitToast("Vault created");
  // The tour's welcome opens with the new vault: its backdrop must not cover the toast.
  await app.waitFor("[data-testid=tour-welcome]");
  const toastOnTop = await app.browser.execute(() => {
    const toast = [...document.querySelectorAll("[role=status]")].find((element) => element.textContent.includes("Vault created"));
    if (!toast) return "the toast is gone";
    const box = toast.getBoundingClientRect();
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return toast.contains(hit) ? true : hit?.outerHTML.slice(0, 120);
  });
  assert.equal(toastOnTop, true);
  assert.deepEqual(await app.invoke("vault_exists"), { ok: true, value: true });
});

test("the tour's welcome shows once in a new workspace and skipping it is remembered", async () => {
  await app.waitFor("[data-testid=tour-welcome]");
  const id = (await app.invoke("workspace_info", { notesVaultPath: null })).value.id;
  assert.equal(await app.browser.execute(() => document.activeElement?.textContent), "Show me around");
  await app.screenshot("tour-welcome");
  await app.clickText("Skip for now");
  await app.waitGone("[data-testid=tour-welcome]");
  assert.equal(await app.storage(`tessak.product-tour.v1.${id}`), "finished");
});

test("routes redirect and the top bar names the view", async () => {
  const cases = [
    ["/", "#/dashboard", "Dashboard"],
    ["/servers", "#/infrastructure", "Infrastructure"],
    ["/clusters", "#/infrastructure?tab=clusters", "Infrastructure"],
    ["/secrets", "#/secrets", "Secrets"],
    ["/notes", "#/notes", "Notebook"],
    ["/runbooks", "#/runbooks", "Runbook Search"],
    ["/terminal", "#/terminal", "Terminal"],
    ["/settings", "#/settings", "Settings"],
    ["/no/such/place", "#/dashboard", "Dashboard"],
  ];
  for (const [path, hash, title] of cases) {
    await app.go(path);
    // A view's code loads on its first visit; the shell moves once it is there.
    await until(path, async () => (await app.hash()) === hash && (await app.text("[data-testid=top-bar-title]")) === title, 5000);
  }
  const items = await app.browser.execute(() =>
    [...document.querySelectorAll("aside nav [data-tour]")].map((element) => [element.dataset.tour, element.getAttribute("aria-label")]),
  );
  assert.deepEqual(items, [
    ["dashboard", "Dashboard"],
    ["infrastructure", "Infrastructure"],
    ["secrets", "Secrets"],
    ["notes", "Notebook"],
    ["runbooks", "Runbook Search"],
    ["terminal", "Terminal"],
  ]);
  assert.equal(await app.text("[data-testid=terminal-badge]"), "1");
});

test("the terminal layer stays mounted and is unreachable off /terminal", async () => {
  const layer = () =>
    app.browser.execute(() => {
      const element = document.querySelector("[data-testid=terminal-layer]");
      return { inert: element.hasAttribute("inert"), hidden: element.getAttribute("aria-hidden"), pointer: getComputedStyle(element).pointerEvents };
    });
  const shown = { inert: false, hidden: "false", pointer: "auto" };
  const hidden = { inert: true, hidden: "true", pointer: "none" };
  const settles = (expected) =>
    until(`the layer to be ${JSON.stringify(expected)}`, async () => isDeepStrictEqual(await layer(), expected), 5000).catch(async (error) => {
      throw new Error(`${error.message}: ${JSON.stringify(await layer())} at ${await app.hash()}`);
    });
  await app.go("/terminal");
  await settles(shown);
  await app.go("/dashboard");
  await settles(hidden);
  assert.deepEqual(await layer(), hidden);
});

test("locking covers the mounted shell; a wrong password waits and says so, the right one returns", async () => {
  await app.go("/secrets");
  await (await app.$("aside button[aria-label='Lock vault']")).click();
  await app.waitFor("[data-testid=vault-overlay]");
  assert.equal(await app.exists("[data-testid=main-shell]"), true);
  assert.equal(await app.exists("#master-confirm"), false, "unlock mode has no confirmation");
  assert.deepEqual(await app.invoke("list_secrets"), { ok: false, reason: "vault is locked" });

  await app.fill("#master-password", "abce");
  const started = Date.now();
  await app.clickText("Unlock");
  await app.waitFor("[data-testid=vault-error]", 60000);
  assert.ok(Date.now() - started >= 500, "the busy state lasts at least 500 ms");
  assert.equal(await app.text("[data-testid=vault-error]"), "Incorrect master password.");

  await app.unlock("abcd", "[data-testid=vault-overlay]");
  assert.equal(await app.hash(), "#/secrets", "the shell is as it was");
  assert.deepEqual(await app.invoke("list_secrets"), { ok: true, value: [] });
  await sleep(100);
  assert.deepEqual(listing.other, [], "nothing but the release listing was asked");
  await app.screenshot("shell");
});
