// The shell's notices against a loopback release listing and a crash report left on disk,
// and What's new, which opens only after another version was seen before.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { appDataDir, Desktop, installFakeOpener, sleep, startReleaseListing, until, writeCrashReport } from "./support.mjs";

let app;
let listing;
let opened;
const report = {
  at: "2026-03-01T10:00:00+00:00",
  version: "1.0.0",
  os: "linux",
  location: "src/terminal/pty_session.cpp:88",
  message: "reader thread lost its session",
};

before(async () => {
  opened = installFakeOpener();
  writeCrashReport(report);
  listing = await startReleaseListing([
    { tag_name: "v9.9.9", html_url: "https://releases.example/draft", draft: true },
    { tag_name: "v1.2.0", html_url: "https://releases.example/v1.2.0", draft: false },
  ]);
  app = await Desktop.start({ releaseUrl: listing.url });
  await app.continueLocallyAndCreateVault("pass word");
  await app.skipTour();
});

after(async () => {
  await app?.stop();
  listing?.server.close();
});

test("the update notice names the new version, opens its page and stays dismissed", async () => {
  await app.waitFor("[data-testid=update-notice]");
  assert.equal(
    (await app.text("[data-testid=update-notice] span")).trim(),
    "Tessak v1.2.0 is available — you have 1.0.0.",
  );
  await app.clickText("Download");
  await until("the release page", () => opened().includes("https://releases.example/v1.2.0"));
  await (await app.$("[aria-label='Dismiss update notice']")).click();
  await app.waitGone("[data-testid=update-notice]");
  assert.equal(await app.storage("tessak.update.dismissed"), "v1.2.0");
});

// A check that could not be made is no news of the latest version: asked for, it says so with
// its reason; the automatic check at start-up stays quiet about it.
test("Check for updates says when the check could not be made, and the start-up check stays quiet", async () => {
  const toastTexts = () =>
    app.browser.execute(() =>
      [...document.querySelectorAll("[role=status]")].map((toast) => [
        toast.querySelector(".toast-title")?.textContent,
        toast.querySelector(".toast-description")?.textContent ?? null,
      ]),
    );
  const checkFromPalette = async () => {
    app.pressKeys(["ctrl+k"]);
    await app.waitFor("[cmdk-dialog]");
    await app.fill("[cmdk-input]", "check for updates");
    await until("the palette to filter", async () => (await app.text("[cmdk-item][aria-selected=true] span")) === "Check for updates");
    app.pressKeys(["Return"]);
    await app.waitGone("[cmdk-dialog]");
  };
  const cases = [
    [{ status: 200, body: "<html><body>Service unavailable</body></html>" }, "the update service's answer is not a list of releases"],
    [{ status: 503, body: "" }, "the update service answered with status 503"],
  ];
  for (const [broken, reason] of cases) {
    listing.broken = broken;
    await checkFromPalette();
    await app.waitToast("Couldn't check for updates");
    assert.deepEqual(
      (await toastTexts()).filter(([title]) => title === "Couldn't check for updates"),
      [["Couldn't check for updates", reason]],
    );
    assert.equal((await app.toasts()).some((title) => title.startsWith("You're on the latest version")), false);
    await until("the toast to go", async () => !(await app.toasts()).includes("Couldn't check for updates"));
  }

  // The shell mounts anew and checks by itself: nothing is shown for that failure. A check asked
  // for after it answers after it too, and is the only one that speaks.
  const hits = listing.hits.length;
  await app.browser.refresh();
  await app.unlock("pass word");
  await until("the start-up check", () => listing.hits.length > hits);
  await checkFromPalette();
  await app.waitToast("Couldn't check for updates");
  assert.equal((await app.toasts()).filter((title) => title === "Couldn't check for updates").length, 1);
  assert.equal(await app.exists("[data-testid=update-notice]"), false);
  await app.screenshot("update-check-failed");

  // A listing that answers again: the answer is the listing's.
  listing.broken = null;
  await checkFromPalette();
  await app.waitToast("Tessak v1.2.0 is available");
});

test("the crash notice shows the last panic; copy, report and dismiss work", async () => {
  await app.waitFor("[data-testid=crash-notice]");
  assert.equal(
    (await app.text("[data-testid=crash-notice] span")).trim(),
    "Tessak crashed last time (reader thread lost its session). The report stays on this machine.",
  );
  const text = [
    "Tessak 1.0.0 on linux",
    "When: 2026-03-01T10:00:00+00:00",
    "Where: src/terminal/pty_session.cpp:88",
    "Panic: reader thread lost its session",
  ].join("\n");
  await app.clickText("Copy report");
  await app.waitToast("Crash report copied");
  assert.equal(app.clipboard(), text);

  await app.clickText("Report on GitHub");
  const issue = await until("the issue page", () => opened().find((line) => line.includes("/issues/new?")));
  const url = new URL(issue);
  assert.equal(url.searchParams.get("title"), "Crash: reader thread lost its session");
  assert.equal(url.searchParams.get("body"), `${text}\n\nWhat I was doing when it happened:\n\n`);

  await (await app.$("[aria-label='Dismiss crash notice']")).click();
  await app.waitGone("[data-testid=crash-notice]");
  await until("the report to go", () => !existsSync(join(appDataDir, "crash-last.json")));
});

test("What's new stays closed on a first start but opens once after an update", async () => {
  assert.equal(await app.exists("[data-testid=whats-new]"), false);
  assert.equal(await app.storage("tessak.changelog.lastSeen"), "1.0.0");

  // As after an update from an older build: the page starts again and the shell mounts anew.
  await app.setStorage("tessak.changelog.lastSeen", "0.9.0");
  await app.browser.refresh();
  await app.unlock("pass word");
  await app.waitFor("[data-testid=whats-new]");
  assert.equal(await app.text("[data-testid=whats-new] h2"), "What's new in Tessak 1.0.0");
  assert.equal(await app.storage("tessak.changelog.lastSeen"), "1.0.0");
  assert.equal(await app.exists("[data-testid=whats-new] .markdown-body li"), true);
  // It opens after a click (Unlock) and shows at once which button has the keyboard.
  await until("Close's ring", async () => (await app.focusShown()).ring, 3000).catch(async () => {
    throw new Error(`no visible focus: ${JSON.stringify(await app.focusShown())}`);
  });
  assert.deepEqual(await app.focusShown(), { label: "Close", ring: true });
  await app.screenshot("whats-new");
  app.pressKeys(["Escape"]);
  await app.waitGone("[data-testid=whats-new]");

  // Dismissed notices stay away after the new mount; the listing was asked again.
  await sleep(500);
  assert.equal(await app.exists("[data-testid=update-notice]"), false);
  assert.equal(await app.exists("[data-testid=crash-notice]"), false);
  assert.ok(listing.hits.length >= 2, `${listing.hits.length} checks`);
  assert.deepEqual(listing.other, []);
});
