// The assistant under a terminal against a loopback OpenAI-compatible service: an unconfigured
// profile, memory from the user's own runbooks, an empty answer, stopping a slow request and a
// failure with Retry. Only loopback is contacted.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startFakeProvider, providerSettings } from "./fake-provider.mjs";
import { Desktop, sleep, startReleaseListing, until } from "./support.mjs";
import { shellEnvironment, waitForText } from "./terminal-support.mjs";

let app;
let listing;
let provider;

before(async () => {
  listing = await startReleaseListing();
  provider = await startFakeProvider();
  app = await Desktop.start({ releaseUrl: listing.url, env: shellEnvironment() });
  await app.continueLocallyAndCreateVault();
  await app.skipTour();
  await app.go("/terminal");
  await waitForText(app, "$ ");
});

after(async () => {
  await app?.stop();
  listing?.server.close();
  provider?.server.close();
});

const panel = "[data-testid=assistant-panel]";

async function ask(question) {
  await app.fill(`${panel} input[placeholder='Problem for AI...']`, question);
  await app.clickText("Ask AI", `${panel} button`);
}

const messages = () =>
  app.browser.execute(() =>
    [...document.querySelectorAll("[data-testid=assistant-messages] [data-role]")].map((element) => [
      element.dataset.role,
      element.textContent,
    ]),
  );

test("an unconfigured profile asks for a provider and sends nothing", async () => {
  await ask("why is nginx down");
  await app.waitToast("AI provider is not configured");
  assert.equal(provider.chatRequests().length, 0);
});

test("a question carries matching runbooks as memory and shows them", async () => {
  const { value: root } = await app.invoke("notes_root", { custom: null });
  const { value: folder } = await app.invoke("notes_create_folder", { root, parent: root, name: "Runbooks" });
  const { value: note } = await app.invoke("notes_create", { root, parent: folder, name: "Nginx 502 after deploy" });
  await app.invoke("notes_write", {
    root,
    path: note,
    content: "# Nginx 502 after deploy\n\nNginx answered 502 after a deploy.\n\n## What helped\n\nRestarted php-fpm on the web hosts.\n",
  });
  await app.invoke("save_settings", { settings: providerSettings(provider.baseUrl) });
  await app.browser.refresh();
  await app.unlock();
  await app.go("/terminal");
  await waitForText(app, "$ ");

  provider.answers.push({ text: "  Check `journalctl -u nginx`.  " });
  await ask("nginx 502 after deploy");
  await until("the answer", async () => (await messages()).length === 2);
  assert.deepEqual(await messages(), [
    ["user", "nginx 502 after deploy"],
    ["assistant", "Check `journalctl -u nginx`."],
  ]);
  await app.waitFor("[data-testid=similar-incidents]");
  assert.match(await app.text("[data-testid=similar-incidents]"), /Nginx 502 after deploy/);
  const sent = JSON.stringify(provider.chatRequests().at(-1).body);
  assert.match(sent, /Restarted php-fpm/);
  assert.match(sent, /nginx 502 after deploy/);
  await app.screenshot("assistant-answer");

  // An empty answer still ends the request, and the second question sends the first exchange.
  provider.answers.push({ text: "   " });
  await ask("and now?");
  await until("the empty answer", async () => (await messages()).length === 4);
  assert.deepEqual((await messages())[3], ["assistant", "(empty response)"]);
  const history = provider.chatRequests().at(-1).body.messages.map((message) => message.content).join("\n");
  assert.match(history, /Check `journalctl -u nginx`\./);
});

test("Stop shows the stop at once and drops the late answer", async () => {
  provider.answers.push({ text: "too late", delayMs: 2500 });
  await ask("slow question");
  await app.clickText("Stop request", `${panel} button`);
  await until("the stop", async () => /^Request stopped\./.test((await app.text("[data-testid=assistant-error]")) ?? ""));
  await sleep(3000);
  assert.equal((await messages()).some(([, text]) => text === "too late"), false);
  assert.equal(await app.isDisabled("Ask AI", `${panel} button`), true, "Ask AI waits for a draft");
});

test("a failed request shows the back end's text, a toast and Retry", async () => {
  provider.answers.push({ status: 500, message: "model overloaded" });
  await ask("failing question");
  await app.waitToast("AI request failed");
  const error = await app.text("[data-testid=assistant-error]");
  assert.match(error, /model overloaded/);
  assert.equal(await app.underToasts("Retry"), false, "the toast keeps clear of Retry");
  assert.equal(await app.underToasts("Ask AI"), false, "and of Ask AI");
  provider.answers.push({ text: "second try works" });
  await app.clickText("Retry", "[data-testid=assistant-error] button");
  await until("the retried answer", async () => (await messages()).some(([, text]) => text === "second try works"));
  assert.equal(await app.exists("[data-testid=assistant-error]"), false);
  assert.deepEqual(listing.other, []);
});

test("the user's starred profile is the one asked, with the built-in profile still in the list", async () => {
  const builtIn = { id: "default", name: "Claude Opus", provider: "anthropic", model: "claude-opus-4-8", baseUrl: "", secretId: "" };
  const fake = providerSettings(provider.baseUrl).autoDoc.profiles[0];
  await app.invoke("save_settings", { settings: providerSettings(provider.baseUrl, { profiles: [builtIn, fake], activeProfileId: fake.id }) });
  await app.browser.refresh();
  await app.unlock();
  await app.go("/terminal");
  await waitForText(app, "$ ");
  assert.equal(await app.browser.execute(() => document.querySelector("select[aria-label='Model profile for this request']")?.value), fake.id);
  const asked = provider.chatRequests().length;
  provider.answers.push({ text: "Asked the starred profile." });
  await ask("which profile answers?");
  await until("the answer", async () => (await messages()).some(([, text]) => text === "Asked the starred profile."));
  assert.equal(provider.chatRequests().length, asked + 1);
  assert.deepEqual(await app.toasts(), []);
});
