// The settings page against the real back end: settings writes, members, restarting the
// onboarding, model profiles with discovery and an API key against a loopback model server,
// and the relay (probe, save, sync run, disconnect) against a loopback relay kept in memory.
import assert from "node:assert/strict";
import { createHash, generateKeyPairSync } from "node:crypto";
import { once } from "node:events";
import { createServer } from "node:http";
import { after, before, test } from "node:test";

import { Desktop, sleep, startReleaseListing, until } from "./support.mjs";

let app;
let listing;
let models;
let relay;

// An OpenAI-style model listing; it writes down the authorization each request carried.
async function startModelServer() {
  const state = { auth: [] };
  state.server = createServer((request, response) => {
    if (request.url === "/v1/models") {
      state.auth.push(request.headers.authorization ?? null);
      response.setHeader("content-type", "application/json");
      response.end(JSON.stringify({ data: [{ id: "model-b" }, { id: "model-a" }] }));
      return;
    }
    response.statusCode = 404;
    response.end();
  });
  state.server.listen(0, "127.0.0.1");
  await once(state.server, "listening");
  state.url = `http://127.0.0.1:${state.server.address().port}/v1`;
  return state;
}

// A relay that keeps changes, objects and heads in memory. "/good" speaks the app's protocol,
// "/other" another one. Requests without the expected bearer token are refused.
async function startRelay(token) {
  const state = { changes: [], envelopes: new Map(), objects: new Map(), heads: new Map(), refused: 0 };
  const body = (request) =>
    new Promise((done) => {
      const parts = [];
      request.on("data", (part) => parts.push(part));
      request.on("end", () => done(Buffer.concat(parts)));
    });
  state.server = createServer(async (request, response) => {
    const url = new URL(request.url, "http://relay");
    const send = (status, value, type = "application/json") => {
      response.statusCode = status;
      if (value !== undefined) {
        response.setHeader("content-type", type);
        response.end(Buffer.isBuffer(value) ? value : JSON.stringify(value));
      } else response.end();
    };
    if (url.pathname === "/good/v1/version") return send(200, { protocol: "tessak.relay", version: "1.0" });
    if (url.pathname === "/other/v1/version") return send(200, { protocol: "elsewhere.relay", version: "3.2" });
    const match = url.pathname.match(/^\/good\/v1\/workspaces\/[^/]+\/(changes|objects|heads)(?:\/(.+))?$/);
    if (!match) return send(404);
    if (request.headers.authorization !== `Bearer ${token}`) {
      state.refused += 1;
      return send(401);
    }
    const [, kind, id] = match;
    const data = await body(request);
    if (kind === "changes" && request.method === "GET" && !id) {
      const since = url.searchParams.get("since");
      const start = since ? state.changes.indexOf(since) + 1 : 0;
      return send(200, { changes: state.changes.slice(start) });
    }
    if (kind === "changes" && request.method === "GET") return state.envelopes.has(id) ? send(200, state.envelopes.get(id)) : send(404);
    if (kind === "changes" && request.method === "POST") {
      const changeId = JSON.parse(data.toString()).changeId;
      if (!state.envelopes.has(changeId)) state.changes.push(changeId);
      state.envelopes.set(changeId, data);
      return send(200, {});
    }
    if (kind === "objects" && request.method === "PUT") {
      state.objects.set(id, data);
      return send(200);
    }
    if (kind === "objects" && request.method === "GET") return state.objects.has(id) ? send(200, state.objects.get(id), "application/octet-stream") : send(404);
    if (kind === "heads" && request.method === "PUT") {
      state.heads.set(id, data);
      return send(200);
    }
    return send(405);
  });
  state.server.listen(0, "127.0.0.1");
  await once(state.server, "listening");
  state.base = `http://127.0.0.1:${state.server.address().port}`;
  return state;
}

// A device asking to join as `memberId`, with keys of its own, as another installation files it.
function deviceRequest(memberId, deviceName) {
  const raw = (type) => Buffer.from(generateKeyPairSync(type).publicKey.export({ format: "jwk" }).x, "base64url");
  const signing = raw("ed25519");
  const deviceId = `dev_${createHash("sha256").update(signing).digest("hex").slice(0, 16)}`;
  return {
    memberId,
    deviceId,
    deviceName,
    signingPublicKey: signing.toString("base64"),
    encryptionPublicKey: raw("x25519").toString("base64"),
    requestedRole: "operator",
    inviteSource: "e2e invite",
  };
}

const settings = async () => (await app.invoke("get_settings")).value;
const secrets = async () => (await app.invoke("list_secrets")).value;
const section = async (label) => {
  await app.clickText(label, "nav[aria-label='Settings sections'] button");
  await app.waitFor(`[data-testid^=settings-section-]`);
};
const text = (selector) => app.text(selector);

before(async () => {
  listing = await startReleaseListing([]);
  models = await startModelServer();
  relay = await startRelay("relay-secret-token");
  app = await Desktop.start({ releaseUrl: listing.url });
  await app.continueLocallyAndCreateVault("pass word");
  await app.skipTour();
  await app.go("/settings");
  await app.waitFor("[data-testid=settings-section-workspace]");
});

after(async () => {
  await app?.stop();
  listing?.server.close();
  models?.server.close();
  relay?.server.close();
});

test("settings controls write their own section, with the number fallbacks", async () => {
  await section("Terminal");
  await app.fill("[aria-label='Font size']", "");
  await until("font size 13", async () => (await settings())?.terminal?.fontSize === 13);
  await app.fill("[aria-label='Font size']", "17");
  await until("font size 17", async () => (await settings()).terminal.fontSize === 17);
  await section("Security");
  await app.fill("[aria-label='Auto-lock']", "");
  await until("auto-lock 0", async () => (await settings()).security.autoLockMinutes === 0);
  await section("Servers & SSH");
  await app.fill("[aria-label='Default SSH port']", "x");
  await until("port 22", async () => (await settings()).servers.defaultPort === 22);
  const stored = await settings();
  assert.equal(stored.terminal.fontSize, 17);
  assert.equal(stored.terminal.fontFamily, "JetBrains Mono");
  assert.equal(stored.sync.host, "off");
});

test("members are added, given a role and removed; onboarding restarts", async () => {
  await section("Workspace");
  await app.waitFor("[data-testid=members-panel]");
  assert.match(await text("[data-testid=members-panel]"), /Your role: Owner/);
  assert.match(await text("[data-testid=device-approvals]"), /0 pending/);
  await app.fill("[aria-label='Member name']", "Lee Ops");
  await app.fill("[aria-label='Member email']", "lee@example.com");
  await app.clickText("Add");
  await app.waitToast("Member added");
  await until("the name field to clear", async () => (await app.browser.execute(() => document.querySelector("[aria-label='Member name']").value)) === "");
  let members = (await app.invoke("workspace_members")).value;
  const lee = members.find((member) => member.displayName === "Lee Ops");
  assert.equal(lee.role, "operator");
  assert.equal(lee.email, "lee@example.com");

  const roleSelect = await app.$(`[aria-label='Role of Lee Ops']`);
  await roleSelect.selectByAttribute("value", "auditor");
  await app.waitToast("Role updated");
  members = (await app.invoke("workspace_members")).value;
  assert.equal(members.find((member) => member.id === lee.id).role, "auditor");
  // Two requests for the new member: one rejected, one approved; only pending ones are listed.
  for (const name of ["Old laptop", "Lee laptop"]) {
    const filed = await app.invoke("workspace_request_device_approval", { request: deviceRequest(lee.id, name) });
    assert.equal(filed.ok, true, filed.reason);
  }
  await section("Security");
  await section("Workspace");
  await until("two pending requests", async () => (await text("[data-testid=device-approvals]"))?.includes("2 pending"));
  assert.match(await text("[data-testid=device-approvals]"), /Invite source: e2e invite/);
  await app.clickText("Reject", "[data-testid=device-approvals] button");
  await app.waitToast("Device rejected");
  await until("one pending request", async () => (await text("[data-testid=device-approvals]")).includes("1 pending"));
  await app.clickText("Approve device", "[data-testid=device-approvals] button");
  await app.waitToast("Device approved");
  assert.match(await text("[data-testid=device-approvals]"), /No devices are waiting for approval\./);
  members = (await app.invoke("workspace_members")).value;
  assert.ok(members.find((member) => member.id === lee.id).deviceId, "the device is bound to the member");

  await (await app.$("[aria-label='Remove Lee Ops']")).click();
  await app.waitToast("Member removed");
  members = (await app.invoke("workspace_members")).value;
  assert.equal(members.some((member) => member.id === lee.id), false);

  const workspaceId = (await app.invoke("workspace_info", { notesVaultPath: null })).value.id;
  await app.setStorage(`tessak.onboarding.${workspaceId}`, JSON.stringify({ dismissed: true, terminalOpened: false, runbookCreated: false }));
  assert.equal(await app.storage(`tessak.product-tour.v1.${workspaceId}`), "finished");
  await app.clickText("Restart onboarding");
  await app.waitToast("Onboarding restarted");
  assert.equal(await app.storage(`tessak.onboarding.${workspaceId}`), null);
  assert.equal(await app.storage(`tessak.product-tour.v1.${workspaceId}`), null);
  await app.skipTour();
});

test("a profile discovers its models, keeps its API key in the vault and never in the settings", async () => {
  await section("AI & Runbooks");
  await app.clickText("Add profile");
  await app.waitFor("[aria-label='Profile name']");
  assert.equal(await app.browser.execute(() => document.querySelector("[aria-label='Profile name']").value), "New profile");
  await app.fill("[aria-label='Base URL']", models.url);
  await until("the discovered models", async () => (await text("[data-testid=profile-editor]"))?.includes("2 models loaded from the provider."), 20000);
  const profile = (await settings()).autoDoc.profiles.at(-1);
  assert.match(profile.id, /^mp-[0-9a-z]{1,8}$/);
  assert.equal(profile.provider, "openai_compatible");
  assert.equal(profile.model, "model-a");
  assert.equal(profile.baseUrl, models.url);
  assert.deepEqual(models.auth, [null]);

  await app.fill("[aria-label='API key']", "sk-loopback-123");
  await until("discovery with the typed key", () => models.auth.includes("Bearer sk-loopback-123"));
  await app.clickText("Save", "[data-testid=profile-editor] button");
  await app.waitToast("API key saved");
  const saved = (await secrets()).find((secret) => secret.id === `autodoc-key-${profile.id}`);
  assert.equal(saved.value, "sk-loopback-123");
  assert.equal(saved.category, "api_key");
  assert.equal(saved.name, "API key · New profile");
  const stored = await settings();
  assert.equal(stored.autoDoc.profiles.at(-1).secretId, `autodoc-key-${profile.id}`);
  assert.equal(JSON.stringify(stored).includes("sk-loopback-123"), false);
  assert.equal(await app.browser.execute(() => JSON.stringify(localStorage).includes("sk-loopback-123")), false);
  assert.match(await text("[data-testid=profile-editor]"), /API key · saved/);
  await app.screenshot("settings-profiles");
});

test("the relay is probed before it is saved, syncs, and disconnects without forgetting", async () => {
  await section("Notebook sync");
  await app.waitFor("[data-testid=sync-host-badge]");
  assert.equal(await text("[data-testid=sync-host-badge]"), "Not configured");
  await app.fill("[aria-label='Relay URL']", `${relay.base}/other`);
  await app.fill("[aria-label='Relay token']", "relay-secret-token");
  await app.clickText("Save relay");
  await app.waitFor("[data-testid=relay-error]");
  assert.equal(await text("[data-testid=relay-error]"), "Relay speaks elsewhere.relay 3.2, which this app does not support.");
  assert.equal(await text("[data-testid=relay-check]"), "Reachable · elsewhere.relay 3.2 · incompatible with this app");
  assert.equal((await settings()).sync.host, "off");
  assert.equal((await secrets()).some((secret) => secret.id === "sync-relay-token"), false);

  await app.fill("[aria-label='Relay URL']", `${relay.base}/good`);
  assert.equal(await app.exists("[data-testid=relay-check]"), false);
  await app.clickText("Test connection");
  await app.waitFor("[data-testid=relay-check]");
  assert.equal(await text("[data-testid=relay-check]"), "Reachable · tessak.relay 1.0 · compatible");
  await app.clickText("Save relay");
  await app.waitToast("Relay saved");
  assert.deepEqual((await settings()).sync, { host: "self_hosted", relayUrl: `${relay.base}/good` });
  const token = (await secrets()).find((secret) => secret.id === "sync-relay-token");
  assert.equal(token.value, "relay-secret-token");
  assert.equal(token.category, "token");
  assert.equal(await text("[data-testid=sync-host-badge]"), "Self-hosted relay");

  const root = (await app.invoke("notes_root", { custom: null })).value;
  await app.invoke("notes_write", { root, path: `${root}/Synced.md`, content: "# synced" });
  await app.clickText("Sync now");
  await app.waitToast("Sync complete", 30000);
  assert.ok(relay.changes.length >= 1, "the relay received the change");
  assert.ok(relay.objects.size >= 1, "the relay received the object");
  assert.equal(relay.refused, 0);
  assert.match(await text("[data-testid=sync-report]"), /Up to date/);
  assert.notEqual(await text("[data-testid='sync-figure-Last sync']"), "—");

  await app.clickText("Disconnect");
  await app.waitToast("Relay disconnected");
  assert.deepEqual((await settings()).sync, { host: "off", relayUrl: `${relay.base}/good` });
  assert.equal((await secrets()).find((secret) => secret.id === "sync-relay-token").value, "relay-secret-token");
  assert.equal(await text("[data-testid=sync-host-badge]"), "Not configured");
  await app.screenshot("settings-sync");
});
