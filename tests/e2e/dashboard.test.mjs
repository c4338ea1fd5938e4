// The dashboard against the real back end, in a fixed time zone: the banners, recently used
// servers, token usage from seeded records (days, today from local midnight, peak, hourly
// view, workspace groups) and the clear dialog of the recent activity. `ssh` is a fake on PATH.
process.env.TZ = "Asia/Kolkata";

import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { Desktop, startReleaseListing, until } from "./support.mjs";
import { shellEnvironment } from "./terminal-support.mjs";

const zone = "Asia/Kolkata";
let app;
let listing;
let workspace;

const bodyText = () => app.browser.execute(() => document.body.textContent);
const monthNames = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

function record(id, at, total, extra = {}) {
  return {
    id,
    createdAt: at.toISOString(),
    service: "ai_assistant",
    provider: "openai_compatible",
    model: "model-a",
    sessionKind: "local",
    sessionTitle: "Local",
    inputTokens: total - Math.floor(total / 4),
    outputTokens: Math.floor(total / 4),
    totalTokens: total,
    durationMs: 10,
    workspaceId: workspace.id,
    workspaceName: workspace.name,
    workspaceRootPath: workspace.rootPath,
    workspaceUserId: workspace.currentUserMemberId,
    workspaceUserDisplayName: workspace.currentUserDisplayName,
    workspaceUserRole: "owner",
    ...extra,
  };
}

before(async () => {
  listing = await startReleaseListing([]);
  app = await Desktop.start({ releaseUrl: listing.url, env: { TZ: zone, ...shellEnvironment() } });
  await app.continueLocallyAndCreateVault("pass word");
  await app.skipTour();
  workspace = (await app.invoke("workspace_info", { notesVaultPath: null })).value;
});

after(async () => {
  await app?.stop();
  listing?.server.close();
});

test("an empty workspace is offered the demo; seeded usage and activity are shown and cleared", async () => {
  await app.go("/dashboard");
  await app.waitFor("[data-testid=new-here-banner]");
  assert.equal(await app.text("[data-testid=checklist-progress]"), "1/4");
  assert.match(await bodyText(), /No tokenized requests yet\./);

  // The page runs in the same zone as this process, so local days agree.
  assert.equal(await app.browser.execute(() => new Date().getTimezoneOffset()), new Date().getTimezoneOffset());
  assert.equal(new Date().getTimezoneOffset(), -330);
  const now = new Date();
  const midnight = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  const minutes = (base, count) => new Date(base.getTime() + count * 60_000);
  const threeDaysAgo = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 3, 14, 0);
  const busyHour = now.getHours() >= 1 ? now.getHours() - 1 : 0;
  const earlier = new Date(now.getFullYear(), now.getMonth(), now.getDate(), busyHour, 5);
  const records = [
    record("tok-today1", earlier, 1000),
    record("tok-today2", minutes(earlier, 1), 200, { service: "summarization", mode: "buffered", stepCount: 3 }),
    record("tok-aftermid", minutes(midnight, 1), 30),
    record("tok-beforemid", minutes(midnight, -1), 50),
    record("tok-old", threeDaysAgo, 5000),
    record("tok-gone", threeDaysAgo, 70, { workspaceId: "ws_gone", workspaceName: "Old team", workspaceRootPath: "/gone", workspaceUserId: "mem-x", workspaceUserDisplayName: "Sam", workspaceUserRole: "reader" }),
  ].sort((a, b) => (a.createdAt < b.createdAt ? 1 : -1));
  await app.setStorage("tessak.tokenUsage.v1", JSON.stringify(records));

  const usedAt = new Date(now.getTime() - 3600_000).toISOString();
  await app.invoke("save_server", {
    server: {
      id: "srv-loop1", name: "loop-01", environment: "staging", host: "127.0.0.1", port: 2222, username: "ops", authType: "ssh_key",
      keyPath: "~/.ssh/id_ed25519", credentialSecretId: null, description: "", notes: "", tags: [], links: [], linkedSecretIds: [],
      groupId: "g-stage", lastUsedAt: usedAt, createdAt: usedAt,
    },
  });
  await app.invoke("save_recent_sessions", { sessions: [{ id: "rcnt0001", kind: "ssh", title: "loop-01", refId: "srv-loop1", closedAt: usedAt }] });

  // The usage store reads its records when the page loads; the vault opens again after it.
  await app.browser.refresh();
  await app.unlock("pass word");
  await app.go("/dashboard");
  await app.waitFor("[data-testid=token-usage]");

  assert.equal(await app.exists("[data-testid=new-here-banner]"), false);
  assert.equal(await app.text("[data-testid=checklist-progress]"), "2/4");
  assert.equal(await app.text("[data-testid='tile-Total']"), "6.4K");
  assert.equal(await app.text("[data-testid='tile-Today']"), "1.2K");
  assert.equal(await app.text("[data-testid='tile-Requests']"), "6");
  assert.equal(await app.text("[data-testid='tile-Services']"), "2");
  const label = `${monthNames[threeDaysAgo.getMonth()]} ${threeDaysAgo.getDate()}`;
  assert.equal(await app.text("[data-testid=peak-badge]"), `Peak 5.1K · ${label}`);
  const bars = await app.browser.execute(() =>
    [...document.querySelectorAll("[data-testid=day-bar]")].map((bar) => [bar.getAttribute("data-day"), bar.querySelector("[data-testid=day-bar-fill]").getAttribute("data-height")]),
  );
  assert.equal(bars.length, 14);
  const key = (date) => `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, "0")}-${String(date.getDate()).padStart(2, "0")}`;
  assert.equal(bars[13][0], key(now));
  assert.equal(bars[10][1], "100");
  assert.equal(bars[0][1], "2");
  assert.equal(bars[12][1], "8", "yesterday's 50 tokens get the minimum height");
  assert.equal(await app.exists("[data-testid=recent-server]"), true);
  assert.match(await bodyText(), /Summary · openai_compatible · model-a · 3 step\(s\)/);

  await (await app.$(`[data-day='${key(now)}']`)).click();
  await app.waitFor("[data-testid=hourly-dialog]");
  assert.equal(await app.text("[data-testid=hourly-dialog] [data-testid='tile-Peak hour']"), `${String(busyHour).padStart(2, "0")}:00`);
  assert.equal(await app.text("[data-testid=hourly-dialog] [data-testid='tile-Total']"), "1.2K");
  await app.screenshot("dashboard-hourly");
  await app.clickText("Close", "[data-testid=hourly-dialog] button");
  await app.waitGone("[data-testid=hourly-dialog]");

  await app.clickText("Workspace dashboards", "[role=tab]");
  await until("the workspace groups", async () => (await app.browser.execute(() => document.querySelectorAll("[data-testid=workspace-group]").length)) >= 2);
  const groups = await app.browser.execute(() => [...document.querySelectorAll("[data-testid=workspace-group]")].map((group) => group.textContent));
  assert.match(groups[0], new RegExp(workspace.name));
  assert.match(groups[1], /Old team.*\/gone · 1 user\(s\)/);
  assert.equal(await app.text("[data-testid='tile-Top consumer']"), workspace.currentUserDisplayName);
  await app.clickText("Overview", "[role=tab]");

  await app.waitFor("[data-testid=activity-row]");
  await app.clickText("Clear", "button[aria-label='Clear recent activity']");
  await app.waitFor("[data-testid=clear-activity-dialog]");
  assert.equal(await app.browser.execute(() => document.querySelector("[aria-label='Also close active sessions']").disabled), true);
  assert.match(await app.text("[data-testid=clear-activity-dialog]"), /No active sessions to close\./);
  await (await app.$("[aria-label=\"Don't ask again\"]")).click();
  await app.clickText("Clear", "[data-testid=clear-activity-dialog] button");
  await app.waitGone("[data-testid=clear-activity-dialog]");
  await until("the empty activity list", async () => (await bodyText()).includes("No recent sessions."));
  assert.deepEqual((await app.invoke("list_recent_sessions")).value, []);
  assert.equal((await app.invoke("get_settings")).value.security.confirmClearActivity, false);
  await app.screenshot("dashboard");
});

// The dialog opens on its first box, the one that would also close the live sessions: it shows
// that it has the keyboard, as it does again after Tab and Shift+Tab.
test("the clear dialog rings its focused box, with a live session to close", async () => {
  const { value: settings } = await app.invoke("get_settings");
  await app.invoke("save_settings", { settings: { ...settings, security: { ...settings.security, confirmClearActivity: true } } });
  await app.browser.refresh();
  await app.unlock("pass word");
  await app.go("/dashboard");
  await (await app.$("[data-testid=recent-server]")).click();
  await app.go("/dashboard");
  await app.clickText("Clear", "button[aria-label='Clear recent activity']");
  await app.waitFor("[data-testid=clear-activity-dialog]");
  await until("the live session offered", async () => /Disconnects 1 live session \(Local stays open\)\./.test(await app.text("[data-testid=clear-activity-dialog]")));
  await until("the first box to have the keyboard", async () => (await app.focusShown()).label === "Also close active sessions");
  assert.deepEqual(await app.focusShown(), { label: "Also close active sessions", ring: true });
  await app.screenshot("dashboard-clear-focus");
  app.pressKeys(["Tab"]);
  await until("the second box", async () => (await app.focusShown()).label === "Don't ask again");
  assert.deepEqual(await app.focusShown(), { label: "Don't ask again", ring: true });
  app.pressKeys(["shift+Tab"]);
  await until("the first box again", async () => (await app.focusShown()).label === "Also close active sessions");
  assert.deepEqual(await app.focusShown(), { label: "Also close active sessions", ring: true });
  app.pressKeys(["Escape"]);
  await app.waitGone("[data-testid=clear-activity-dialog]");
});
