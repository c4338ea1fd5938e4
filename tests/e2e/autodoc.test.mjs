// Auto-Documentation in the real program against a loopback OpenAI-compatible service: a
// buffered recording reviewed and saved as a note with its timeline and quality, live mode
// rewriting one note, a failed generation, the notice of an ended session and ticking past
// commands; the keyboard back in the terminal when the dialog closes, and the send preview in
// the smallest window. Only loopback is contacted.
import assert from "node:assert/strict";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { providerSettings, startFakeProvider } from "./fake-provider.mjs";
import { Desktop, sleep, startReleaseListing, until } from "./support.mjs";
import { activeSessionId, focusTerminal, paneLines, shellEnvironment, typeLine, waitForLine, waitForText } from "./terminal-support.mjs";

let app;
let listing;
let provider;
let runbooks;

const runbookDocument = "# Restart the web tier\n\n## Summary\n\nRestarted things.\n\n## Steps\n\n```sh\necho step-one\n```\n\nThis prints a marker.\n";
const notes = () => (existsSync(runbooks) ? readdirSync(runbooks).filter((name) => name.endsWith(".md")).sort() : []);
const dialog = "[data-testid=autodoc-dialog]";

before(async () => {
  listing = await startReleaseListing();
  provider = await startFakeProvider();
  provider.fallback = runbookDocument;
  app = await Desktop.start({ releaseUrl: listing.url, env: shellEnvironment() });
  await app.continueLocallyAndCreateVault();
  await app.skipTour();
  await app.invoke("save_settings", { settings: providerSettings(provider.baseUrl) });
  const { value: root } = await app.invoke("notes_root", { custom: null });
  runbooks = join(root, "Runbooks");
  // The session memory opens by itself only on a wide window; the default width sits exactly at
  // that edge, so make it plainly wide before the page mounts again.
  await app.browser.setWindowRect(null, null, 1380, 860);
  await app.browser.refresh();
  await app.unlock();
  await app.go("/terminal");
  await waitForText(app, "$ ");
});

after(async () => {
  await app?.stop();
  listing?.server.close();
  provider?.server.close();
});

// A view that does not come shows why in the dialog (the preview opens only when the dialog
// accepts what is selected), and that is what a failure should show.
async function waitShowingDialog(selector, timeoutMs, screenshot) {
  await app.waitFor(selector, timeoutMs).catch(async (error) => {
    await app.screenshot(screenshot);
    throw new Error(`${error.message}: ${await app.text(dialog)}`);
  });
}

const waitForPreview = () => waitShowingDialog("[data-testid=send-preview]", undefined, "autodoc-no-preview");

async function quickRecord() {
  await (await app.$("button[aria-label^='Quick record with default']")).click();
  await app.waitFor("button[aria-label='Stop quick recording and open Auto-Documentation']");
}

test("a buffered recording is reviewed, sent as previewed and saved with its timeline and quality", async () => {
  assert.equal(await app.exists("[data-testid=session-memory-panel]"), true, "open on a wide window");
  await quickRecord();
  assert.match(await app.text("[data-testid=session-memory-panel]"), /Listening for context…Secrets are redacted locally/);
  // The toolbar button hands the keyboard back: typing goes on into the terminal.
  await typeLine(app, "echo step-one");
  await waitForLine(app, "step-one");
  await typeLine(app, "echo token=sk-ant-api03-abcdefghijklmnopqrstuvwxyz0123456789");
  await waitForLine(app, "token=sk-ant-api03-abcdefghijklmnopqrstuvwxyz0123456789");
  await until("two memory items", async () => /echo step-one/.test(await app.text("[data-testid=session-memory-panel]")));

  await (await app.$("button[aria-label='Stop quick recording and open Auto-Documentation']")).click();
  await app.waitFor(`${dialog} [data-testid=autodoc-view-stopped]`);
  assert.equal(await app.exists("[data-testid=stop-notice]"), false, "no notice after a manual stop");
  assert.match(await app.text(dialog), /Captured steps: 2\. Selected for the Runbook: 2\./);
  await app.clickText("Generate Runbook", `${dialog} button`);

  await waitForPreview();
  await until("the preview", async () => !(await app.text("[data-testid=send-preview]")).includes("Preparing preview…"));
  const preview = await app.text("[data-testid=send-preview]");
  assert.match(preview, /2 steps → OpenAI-compatible · fake-1/);
  assert.match(preview, /Endpoint: 127\.0\.0\.1:\d+local — leaves your machine: no/);
  assert.match(preview, /Redacted before sending:/);
  assert.match(preview, /\[REDACTED\]/);
  await app.screenshot("autodoc-preview");
  await app.clickText("Send & generate");

  await app.waitFor(`${dialog} [data-testid=autodoc-view-saved]`, 30000);
  await app.waitFor("[data-testid=quality-card]");
  assert.match(await app.text("[data-testid=quality-card]"), /^Runbook quality: \d+\/100/);
  const sent = provider.chatRequests().at(-1).body;
  assert.equal(sent.stream ?? false, false);
  const sentText = JSON.stringify(sent);
  assert.match(sentText, /echo step-one/);
  assert.doesNotMatch(sentText, /sk-ant-api03/);
  // Each step's output ends where the next prompt begins: the prompt ("$ ") shows only on the
  // two command lines, and no command comes twice.
  const userMessage = sent.messages.at(-1).content;
  assert.equal(userMessage.split("\n$ ").length - 1, 2, userMessage);
  assert.equal(userMessage.split("echo step-one").length - 1, 1, userMessage);
  const [saved] = notes();
  assert.match(saved, /^Runbook Local \d{4}-\d\d-\d\d \d\d-\d\d\.md$/);
  const content = readFileSync(join(runbooks, saved), "utf8");
  assert.ok(content.startsWith("# Restart the web tier"), content);
  assert.match(content, /\n\n## Timeline\n\n\| Time \| Command \|\n\| --- \| --- \|\n\| .+ \| `echo step-one` \|\n/);
  // The timeline is built from the steps as sent: what the preview hid is hidden here too.
  assert.match(content, /\| .+ \| `echo [^`]*\[REDACTED\][^`]*` \|\n/);
  assert.doesNotMatch(content, /sk-ant-api03/);
  await app.screenshot("autodoc-saved");
  await app.clickText("New recording", `${dialog} button`);
  await app.waitFor(`${dialog} [data-testid=autodoc-view-setup]`);
});

// A command wider than the terminal wraps over several rows; it is recorded whole, not as its
// last row.
test("a long command is recorded whole and cut inside its row: the dialog never scrolls sideways", async () => {
  app.pressKeys(["Escape"]);
  await app.waitGone(dialog);
  await focusTerminal(app);
  await quickRecord();
  const command = `true ${"a-rather-long-argument-".repeat(9)}end && echo long-done`;
  await typeLine(app, command);
  await waitForLine(app, "long-done").catch(async (error) => {
    throw new Error(`${error.message}: ${JSON.stringify(await paneLines(app))}`);
  });
  assert.equal((await paneLines(app)).some((line) => line.includes(command)), false, "the command wraps");
  await until("the command in the session memory", async () => (await app.text("[data-testid=session-memory-panel]")).includes(`${command.slice(0, 39)}…`));
  await (await app.$("button[aria-label='Stop quick recording and open Auto-Documentation']")).click();
  await app.waitFor(`${dialog} [data-testid=autodoc-view-stopped]`);
  const fit = await app.browser.execute((dialog) => {
    const box = document.querySelector(dialog);
    const right = box.getBoundingClientRect().right;
    const generate = [...box.querySelectorAll("button")].find((button) => button.textContent.trim() === "Generate Runbook");
    return {
      scrolls: box.scrollWidth > box.clientWidth,
      past: [generate, ...box.querySelectorAll("select")].map((element) => Math.round(element.getBoundingClientRect().right - right)).filter((past) => past > 0),
    };
  }, dialog);
  await app.screenshot("autodoc-long-command");
  assert.deepEqual(fit, { scrolls: false, past: [] });

  await app.clickText("Generate Runbook", `${dialog} button`);
  await waitForPreview();
  await until("the preview", async () => (await app.text("[data-testid=send-preview]")).includes(command));
  // At the smallest window the preview fits, its top and its Close button on screen, and
  // scrolls inside.
  await app.browser.setWindowRect(null, null, 940, 600);
  const placed = () =>
    app.browser.execute(() => {
      const box = document.querySelector("[data-testid=send-preview]").getBoundingClientRect();
      const close = document.querySelector("[data-testid=send-preview] button[aria-label=Close]").getBoundingClientRect();
      return { height: window.innerHeight, top: box.top, bottom: box.bottom, closeTop: close.top, closeBottom: close.bottom };
    });
  await until("the smaller window", async () => (await placed()).height < 700);
  const fits = await until("the preview to settle", async () => {
    const place = await placed();
    return place.top >= 0 && place.bottom <= place.height && place.closeTop >= 0 && place.closeBottom <= place.height ? place : null;
  }, 5000).catch(async (error) => {
    await app.screenshot("autodoc-preview-small");
    throw new Error(`${error.message}: ${JSON.stringify(await placed())}`);
  });
  assert.ok(fits);
  await app.screenshot("autodoc-preview-small");
  await app.browser.setWindowRect(null, null, 1380, 860);
  await app.clickText("Send & generate");
  await app.waitFor(`${dialog} [data-testid=autodoc-view-saved]`, 30000);
  const userMessage = provider.chatRequests().at(-1).body.messages.at(-1).content;
  assert.ok(userMessage.includes(`$ ${command}\n`), userMessage);
  assert.equal(userMessage.split("a-rather-long-argument-").length - 1, 9, userMessage);
  const saved = notes().map((name) => readFileSync(join(runbooks, name), "utf8")).find((content) => content.includes("long-done"));
  assert.ok(saved?.includes(`| \`${command}\` |\n`), saved);
  await app.clickText("New recording", `${dialog} button`);
  await app.waitFor(`${dialog} [data-testid=autodoc-view-setup]`);
});

test("live mode runs after each step, streamed, into one note", async () => {
  const before = notes().length;
  const requests = provider.chatRequests().length;
  // The first command waits typed on the prompt line while the dialog starts the recording.
  // Escape gives the keyboard back to the terminal.
  app.pressKeys(["Escape"]);
  await app.waitGone(dialog);
  await focusTerminal(app);
  app.typeText("echo live-one");
  await waitForText(app, "echo live-one");
  await (await app.$("button[aria-label='Auto-Documentation — summarize this session into a Runbook']")).click();
  await app.waitFor(`${dialog} [data-testid=autodoc-view-setup]`);
  await app.clickText("Live", `${dialog} button div`);
  await app.clickText("Start recording", `${dialog} button`);
  await app.waitFor(`${dialog} [data-testid=autodoc-view-recording]`);
  assert.match(await app.text("[data-testid=recording-summary]"), /^Live · steps: 0 · selected: 0$/);

  // A run that streams slowly, longer than the running view keeps: it shows the last 2000
  // characters of what has arrived so far.
  const head = "# Live runbook\n\n";
  const body = Array.from({ length: 120 }, (_, index) => `Streamed line ${String(index).padStart(3, "0")}.\n`).join("");
  const full = `${head}${body}Done.\n`;
  provider.answers.push({ pieces: [head, body, "Done.\n"], pieceDelayMs: 1500 }, { pieces: ["# Live ", "runbook again\n"] });
  // A person cannot type into the terminal behind the open dialog; the test presses Enter there
  // directly, so that a run streams while the running view is on screen.
  await app.browser.execute(() => {
    const input = document.querySelector("[data-testid=terminal-pane][data-active=true] .xterm-helper-textarea");
    const enter = new KeyboardEvent("keydown", { key: "Enter", code: "Enter", bubbles: true, cancelable: true });
    Object.defineProperty(enter, "keyCode", { get: () => 13 });
    input.dispatchEvent(enter);
  });
  await waitForLine(app, "live-one");
  const streamed = () => app.text("[data-testid=streamed-text]");
  await until("the first piece in the running view", async () => (await streamed()) === head, 20000);
  assert.equal(provider.chatRequests().length, requests + 1);
  assert.equal(provider.chatRequests().at(-1).body.stream, true);
  await until("the tail of the second piece", async () => (await streamed()) === `${head}${body}`.slice(-2000));
  assert.ok(body.length > 2000);
  await until("the last piece", async () => (await streamed()) === full.slice(-2000));

  // Live runs go on with the dialog closed. The note is created, then written: wait for its
  // content.
  await app.clickText("Continue recording", `${dialog} button`);
  await app.waitGone(dialog);
  const live = await until("the live note", () =>
    notes().find((name) => {
      const content = readFileSync(join(runbooks, name), "utf8");
      return content.startsWith("# Live runbook") && content.includes("Streamed line 119.");
    }),
  );
  assert.equal(notes().length, before + 1);

  // "Continue recording" gives the keyboard back to the terminal: the next command is typed at once.
  await typeLine(app, "echo live-two");
  await until("a second run", () => provider.chatRequests().length === requests + 2, 20000);
  await until("the note rewritten", () => readFileSync(join(runbooks, live), "utf8").startsWith("# Live runbook again"));
  assert.match(JSON.stringify(provider.chatRequests().at(-1).body), /echo live-two/);
  assert.equal(notes().length, before + 1);
});

test("a failed generation keeps the steps and says why", async () => {
  provider.answers.length = 0;
  await (await app.$("button[aria-label='Auto-Documentation — summarize this session into a Runbook']")).click();
  await app.waitFor(`${dialog} [data-testid=autodoc-view-stopped]`);
  provider.answers.push({ status: 500, message: "quota exhausted" });
  await app.clickText("Generate Runbook", `${dialog} button`);
  await waitForPreview();
  await until("the preview", async () => (await app.isDisabled("Send & generate")) === false);
  await app.clickText("Send & generate");
  await app.waitToast("Failed to generate Runbook");
  assert.match(await app.text("[data-testid=autodoc-error]"), /quota exhausted/);
  assert.equal(await app.exists(`${dialog} [data-testid=autodoc-view-stopped]`), true);
  assert.match(await app.text(dialog), /Captured steps: 2\./);
  await app.clickText("Continue in terminal", `${dialog} button`);
  await app.waitGone(dialog);
});

test("an ended session stops its recording with a notice and can no longer be captured", async () => {
  await quickRecord();
  await typeLine(app, "exit");
  await until("the recording to stop", async () => app.exists("button[aria-label^='Quick record with default']"));
  await (await app.$("button[aria-label='Auto-Documentation — summarize this session into a Runbook']")).click();
  await app.waitFor("[data-testid=stop-notice]");
  assert.equal(await app.text("[data-testid=stop-notice]"), "Terminal session ended — recording stopped");
  await app.clickText("Continue in terminal", `${dialog} button`);
  await app.waitGone(dialog);

  // The tab's session has ended: it counts as no session, so neither capture button starts a
  // recording that would listen for ever; its steps can still become a runbook.
  await until("the tab shown ended", () => app.exists("[data-testid=terminal-tab] [data-testid=session-ended]"));
  assert.equal(
    await app.browser.execute(() => document.querySelector("button[aria-label^='Quick record with default']").disabled),
    true,
  );
  assert.equal(await app.isDisabled("Start session capture"), true);
  assert.equal(await app.isDisabled("Generate runbook"), false);
  await app.screenshot("autodoc-ended-session");
});

test("ticked past commands become a runbook without a recording", async () => {
  await (await app.$("button[aria-label='New local terminal']")).click();
  const session = await until("a new pane", async () => {
    const id = await activeSessionId(app);
    return (await app.browser.execute((id) => document.querySelector(`[data-session-id='${id}'] .xterm-rows`) !== null, id)) ? id : null;
  });
  await waitForText(app, "$ ", { sessionId: session });
  await typeLine(app, "echo tick-me");
  await waitForLine(app, "tick-me", { sessionId: session });
  await typeLine(app, "echo not-me");
  await waitForLine(app, "not-me", { sessionId: session });

  await (await app.$("button[aria-label='Auto-Documentation — summarize this session into a Runbook']")).click();
  await app.waitFor(`${dialog} [data-testid=autodoc-view-setup]`);
  await app.clickText("Select existing commands", `${dialog} button`);
  await app.waitFor("[data-testid=ticking-bar]");
  assert.match(await app.text("[data-testid=ticking-bar]"), /Select commands from Local.*Selected: 0/);
  await until("tick boxes", async () => (await app.browser.execute(() => document.querySelectorAll("[data-testid=retro-tick]").length)) >= 2);
  await app.clickText("Add echo tick-me", "[data-testid=retro-tick]");
  await until("one ticked", async () => /Selected: 1/.test(await app.text("[data-testid=ticking-bar]")));
  assert.equal(await app.exists("[data-testid=retro-tick][title='Remove from Runbook']"), true);
  await app.screenshot("autodoc-ticking");
  await app.clickText("Generate", "[data-testid=ticking-bar] button");

  await app.waitFor(`${dialog} [data-testid=autodoc-view-choose-commands]`);
  await app.clickText("Generate Runbook", `${dialog} button`);
  await waitForPreview();
  await until("the preview", async () => (await app.isDisabled("Send & generate")) === false);
  assert.match(await app.text("[data-testid=send-preview]"), /1 step → /);
  await app.clickText("Send & generate");
  await waitShowingDialog(`${dialog} [data-testid=autodoc-view-saved]`, 30000, "autodoc-ticking-failed");
  const sent = JSON.stringify(provider.chatRequests().at(-1).body);
  assert.match(sent, /echo tick-me/);
  assert.doesNotMatch(sent, /echo not-me/);
  await sleep(200);
  assert.deepEqual(listing.other, []);
});
