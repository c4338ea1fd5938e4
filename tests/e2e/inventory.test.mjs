// Servers, clusters and secrets through their views against the real back end: import from a
// sandboxed ~/.ssh/config, the server form with a password kept in the vault, grouping and
// filters, a connection's last use shown at once, the namespace prompt answered through
// WebDriver, and a secret revealed, copied and cleared from the clipboard while nothing else
// was copied since. Every host is on loopback; `ssh` is a fake on PATH.
import assert from "node:assert/strict";
import { chmodSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { Desktop, sandbox, sleep, startReleaseListing, until } from "./support.mjs";

let app;
let listing;

function installFakeSsh() {
  const bin = join(sandbox, "bin");
  mkdirSync(bin, { recursive: true });
  writeFileSync(join(bin, "ssh"), `#!/bin/sh\necho "fake ssh $*"\nexec cat\n`);
  chmodSync(join(bin, "ssh"), 0o755);
  const sshDir = join(sandbox, "home", ".ssh");
  mkdirSync(sshDir, { recursive: true });
  writeFileSync(join(sshDir, "config"), ["Host bastion", "  HostName 127.0.0.1", "  User ops", "  Port 2201", "", "Host loopdb", "  HostName 127.0.0.1", "  User postgres", ""].join("\n"));
  return bin;
}

const servers = async () => (await app.invoke("list_servers")).value;
const cardIds = () => app.browser.execute(() => [...document.querySelectorAll("[data-testid=server-card]")].map((card) => card.getAttribute("data-server-id")));
const labelled = (label) => `//label[normalize-space()='${label}']/following-sibling::*[1]`;

async function fillField(label, value) {
  const field = await app.$(labelled(label));
  const id = await field.getAttribute("id");
  await app.fill(`[id='${id}']`, value);
}

async function selectField(label, value) {
  await (await app.$(labelled(label))).selectByAttribute("value", value);
}

// Opens a card's menu, again if a closing dialog swallowed the first click, and picks an item.
async function cardMenu(name, item) {
  await until(`the menu of ${name}`, async () => {
    if (await app.exists("[role=menuitem]")) return true;
    await (await app.$(`[aria-label='Actions for ${name}']`)).click().catch(() => {});
    await sleep(200);
    return app.exists("[role=menuitem]");
  });
  await app.clickText(item, "[role=menuitem]");
}

before(async () => {
  const bin = installFakeSsh();
  listing = await startReleaseListing([]);
  app = await Desktop.start({ releaseUrl: listing.url, env: { PATH: `${bin}:${process.env.PATH}` } });
  await app.continueLocallyAndCreateVault("pass word");
  await app.skipTour();
});

after(async () => {
  await app?.stop();
  listing?.server.close();
});

test("servers: import, a password server, groups, filters and switching to a key", async () => {
  await app.go("/infrastructure");
  await until("the empty state", async () => (await app.browser.execute(() => document.body.textContent)).includes("No servers yet"));
  await app.clickText("Import from SSH config");
  await app.waitToast("Imported 2 host(s) from ~/.ssh/config");
  const imported = await servers();
  assert.deepEqual(imported.map((server) => [server.name, server.port, server.environment]).sort(), [["bastion", 2201, "other"], ["loopdb", 22, "other"]]);

  await app.clickText("New server");
  await app.waitFor("[data-testid=server-form]");
  await app.clickText("Add server", "[data-testid=server-form] button");
  await app.waitToast("Missing fields");
  await fillField("Name", "api-01");
  await fillField("Host", "127.0.0.1");
  await fillField("Port", "");
  await fillField("Username", "deploy");
  await selectField("Environment", "staging");
  await selectField("Authentication", "password");
  await fillField("Password", "hunter2");
  await fillField("Tags (comma separated)", " api, , web ");
  await app.clickText("Add server", "[data-testid=server-form] button");
  await app.waitToast("Server added");
  await app.waitGone("[data-testid=server-form]");
  const api = (await servers()).find((server) => server.name === "api-01");
  assert.equal(api.port, 22);
  assert.equal(api.groupId, "g-stage");
  assert.deepEqual(api.tags, ["api", "web"]);
  const password = (await app.invoke("list_secrets")).value.find((secret) => secret.id === api.credentialSecretId);
  assert.equal(password.name, "api-01 — SSH password");
  assert.equal(password.value, "hunter2");

  const groups = await app.browser.execute(() => [...document.querySelectorAll("[data-testid=server-group-name]")].map((node) => node.textContent));
  assert.deepEqual(groups, ["Staging", "Other"]);
  assert.match(await app.browser.execute(() => document.body.textContent), /3 hosts across 1 environments/);
  await app.fill("[aria-label='Filter servers']", "WEB");
  await until("the filtered list", async () => (await cardIds()).length === 1);
  assert.deepEqual(await cardIds(), [api.id]);
  await app.fill("[aria-label='Filter servers']", "zzz");
  await until("the filter's empty state", async () => (await app.browser.execute(() => document.body.textContent)).includes("No servers match “zzz”."));
  await app.fill("[aria-label='Filter servers']", "");
  await app.screenshot("inventory-servers");

  await cardMenu("api-01", "Edit");
  await app.waitFor("[data-testid=server-form]");
  await selectField("Authentication", "ssh_key");
  await app.clickText("Save changes");
  await app.waitToast("Server updated");
  await app.waitGone("[data-testid=server-form]");
  const edited = (await servers()).find((server) => server.id === api.id);
  assert.equal(edited.credentialSecretId ?? null, null);
  assert.ok((await app.invoke("list_secrets")).value.some((secret) => secret.id === password.id), "the password secret stays in the vault");

  const bastion = (await servers()).find((server) => server.name === "bastion");
  const cardText = (id) => app.text(`[data-server-id='${id}']`);
  assert.match(await cardText(bastion.id), /Never used/);
  await app.clickText("Connect", `[data-server-id='${bastion.id}'] button`);
  await app.waitToast("Connecting to bastion…");
  // The connection's last use shows at once, on the card and on the Dashboard.
  await until("bastion's card to show its use", async () => /Used just now/.test(await cardText(bastion.id)));
  await app.go("/");
  await until("bastion among the recently used servers", async () =>
    (await app.browser.execute(() => [...document.querySelectorAll("[data-testid=recent-server]")].map((row) => row.textContent))).some((text) =>
      text.includes("bastion"),
    ),
  );
  await app.go("/infrastructure");
  await app.waitFor(`[data-server-id='${bastion.id}']`);

  await cardMenu("loopdb", "Delete");
  await app.waitToast("loopdb deleted");
  assert.equal((await servers()).some((server) => server.name === "loopdb"), false);
});

test("clusters: the tab lives in the query, and the namespace prompt changes only on a new answer", async () => {
  await (await app.$("[data-tab=clusters]")).click();
  await until("the clusters tab", async () => (await app.hash()).includes("tab=clusters"));
  await app.clickText("Add cluster");
  await app.waitFor("[data-testid=cluster-form]");
  await fillField("Name", "prod");
  await fillField("Context", "prod-ctx");
  await app.clickText("Add cluster", "[data-testid=cluster-form] button");
  await app.waitToast("Cluster added");
  await app.waitGone("[data-testid=cluster-form]");
  const namespace = async () => (await app.invoke("list_clusters")).value.find((cluster) => cluster.name === "prod").namespace;
  assert.equal(await namespace(), "default");

  await cardMenu("prod", "Switch namespace");
  await until("the prompt", async () => {
    try {
      return (await app.browser.getAlertText()) === "Switch namespace for prod";
    } catch {
      return false;
    }
  });
  await app.browser.dismissAlert();
  await sleep(300);
  assert.equal(await namespace(), "default");

  await cardMenu("prod", "Switch namespace");
  await until("the prompt again", async () => app.browser.getAlertText().then(() => true, () => false));
  await app.browser.sendAlertText("monitoring");
  await app.browser.acceptAlert();
  await app.waitToast("Namespace → monitoring");
  assert.equal(await namespace(), "monitoring");
  await (await app.$("[data-tab=servers]")).click();
  await until("the servers tab", async () => !(await app.hash()).includes("tab="));
});

test("secrets: masked, revealed, copied and cleared from the clipboard", async () => {
  await app.go("/secrets");
  await app.clickText("New secret");
  await app.waitFor("[data-testid=secret-form]");
  const value = "s3cret-value-0123456789-abcdefghijkl";
  await fillField("Name", "api-token");
  await fillField("Value", value);
  await app.clickText("Add secret", "[data-testid=secret-form] button");
  await app.waitToast("Secret added");
  await app.waitGone("[data-testid=secret-form]");
  const shown = () =>
    app.browser.execute(() => {
      const rows = [...document.querySelectorAll("[data-testid=secret-row]")];
      const row = rows.find((entry) => entry.textContent.includes("api-token"));
      return row?.querySelector("[data-testid=secret-value]").textContent;
    });
  assert.equal(await shown(), "•".repeat(16));
  const id = (await app.invoke("list_secrets")).value.find((secret) => secret.name === "api-token").id;
  const selector = `[data-secret-id='${id}']`;
  await (await app.$(`${selector} [aria-label='Show']`)).click();
  await until("the value", async () => (await shown()) === value);
  await (await app.$(`${selector} [aria-label='Hide']`)).click();
  await until("the mask", async () => (await shown()) === "•".repeat(16));

  await app.clickText("Copy", `${selector} button`);
  await app.waitToast("api-token copied");
  await until("the clipboard", () => app.clipboard() === value, 5000);
  // Cleared once the clearing time has passed, without anything done in the window.
  await sleep(15000);
  await until("the clipboard to clear", () => app.clipboard() === "", 5000);

  // What the user copied elsewhere since stays.
  await app.clickText("Copy", `${selector} button`);
  await until("the clipboard again", () => app.clipboard() === value, 5000);
  app.setClipboard("copied in another program");
  await sleep(16000);
  assert.equal(app.clipboard(), "copied in another program");

  await cardMenu("api-token", "Delete");
  await app.waitToast("api-token deleted");
  assert.equal((await app.invoke("list_secrets")).value.some((secret) => secret.name === "api-token"), false);
});

// A record deleted from its menu by keys goes at once, and its menu's button with it: the
// keyboard goes on to the next record's button, else the one before, else the list's own
// button, with its ring shown, and never falls back to the top of the page.
test("a record deleted by keys hands the keyboard to its neighbour, else to the list's button", async () => {
  const now = new Date().toISOString();
  for (const name of ["keys-1", "keys-2"]) {
    await app.invoke("save_server", { server: { id: `srv-${name}`, name, environment: "other", host: "127.0.0.1", port: 22, username: "ops", authType: "ssh_key", keyPath: "", credentialSecretId: null, description: "", notes: "", tags: [], links: [], linkedSecretIds: [], groupId: null, lastUsedAt: null, createdAt: now } });
    await app.invoke("save_secret", { secret: { id: `sec-${name}`, name, category: "token", value: "v", notes: "", tags: [], createdAt: now, updatedAt: now } });
  }
  await app.browser.refresh();
  await app.unlock("pass word");

  const buttons = () => app.browser.execute(() => [...document.querySelectorAll("button[aria-label^='Actions for ']")].map((button) => button.getAttribute("aria-label")));
  for (const [path, ownButton] of [
    ["/infrastructure", "Add server"],
    ["/secrets", "New secret"],
  ]) {
    await app.go(path);
    await until(`the rows of ${path}`, async () => (await buttons()).length >= 3);
    const landed = new Set();
    for (let step = 0; ; step += 1) {
      const before = await buttons();
      if (before.length === 0) break;
      // The first row, then the last, in turn: each has a neighbour on one side only.
      const at = step % 2 === 0 ? 0 : before.length - 1;
      const [expected, kind] = before[at + 1] ? [before[at + 1], "next"] : before[at - 1] ? [before[at - 1], "previous"] : [ownButton, "own button"];
      await app.chooseFromMenuByKeys(`button[aria-label='${before[at]}']`, "Delete");
      await until(`${before[at]} to go`, async () => !(await buttons()).includes(before[at]));
      const where = () =>
        app.browser.execute(() => (document.activeElement === document.body ? "the page's body" : document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.textContent.trim()));
      await until(`the keyboard on ${expected}`, async () => (await where()) === expected, 3000).catch(async () => {
        throw new Error(`${path}: deleting ${before[at]} left the keyboard on ${await where()}, not ${expected}`);
      });
      const look = await app.focusLook();
      assert.ok(look.shared && look.contrast >= 3, `${path}: ${JSON.stringify(look)}`);
      landed.add(kind);
    }
    assert.deepEqual([...landed].sort(), ["next", "own button", "previous"], path);
  }
});
