// The command palette (groups, filter, actions, copying a secret, closed while locked) and the
// product tour (keys, spotlight, a card that keeps the keyboard, a welcome that takes early
// clicks and shows its focus, restart only for the current workspace).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { after, before, test } from "node:test";

import { Desktop, sleep, startReleaseListing, until } from "./support.mjs";

let app;
let listing;
let workspaceId;

before(async () => {
  listing = await startReleaseListing([]);
  app = await Desktop.start({ releaseUrl: listing.url });
  await app.continueLocallyAndCreateVault("pass word");
  workspaceId = (await app.invoke("workspace_info", { notesVaultPath: null })).value.id;
});

after(async () => {
  await app?.stop();
  listing?.server.close();
});

const paletteItems = () =>
  app.browser.execute(() =>
    [...document.querySelectorAll("[cmdk-group]")]
      .filter((group) => !group.hidden && group.querySelector("[cmdk-item]"))
      .map((group) => [
        group.querySelector("[cmdk-group-heading]").textContent,
        [...group.querySelectorAll("[cmdk-item]")].map((item) => item.querySelector("span").textContent),
      ]),
  );

async function typeInPalette(text) {
  await app.fill("[cmdk-input]", text);
  await sleep(150);
}

test("the tour walks the sidebar with the keys and its spotlight", async () => {
  await app.waitFor("[data-testid=tour-welcome]");
  await app.clickText("Show me around");
  await app.waitFor("[data-testid=tour-card]");
  const card = () =>
    app.browser.execute(() => {
      const card = document.querySelector("[data-testid=tour-card]");
      const spot = document.querySelector("[data-testid=tour-spotlight]")?.getBoundingClientRect();
      return { label: card?.getAttribute("aria-label"), spot: spot && [spot.top, spot.left, spot.width, spot.height] };
    });
  await until("the spotlight", async () => (await card()).spot);
  const first = await card();
  assert.equal(first.label, "Tour step 1 of 6: See the whole workspace");
  const target = await app.browser.execute(() => {
    const r = document.querySelector("[data-tour=dashboard]").getBoundingClientRect();
    return [Math.max(0, r.top - 7), Math.max(0, r.left - 7), r.width + 14, r.height + 14];
  });
  assert.deepEqual(first.spot, target);
  await app.screenshot("tour-step-1");
  // The card holds the keyboard, its ring shown, and Tab never reaches the dimmed page.
  await until("the card to have the keyboard", async () => (await app.focusShown()).label === "Next");
  assert.deepEqual(await app.focusShown(), { label: "Next", ring: true });
  await app.watchFocus("[data-testid=tour-card]");
  app.pressKeys([...Array(7).fill("Tab"), "shift+Tab", "shift+Tab"]);
  assert.deepEqual(await app.focusLeaks(9), []);

  app.pressKeys(["Right"]);
  await until("stop 2", async () => (await card()).label === "Tour step 2 of 6: Map your infrastructure");
  app.pressKeys(["Left"]);
  app.pressKeys(["Left"]);
  await app.waitFor("[data-testid=tour-welcome]");
  await app.clickText("Show me around");
  await until("stop 1 again", async () => (await card()).label?.startsWith("Tour step 1 of 6"));
  // One key at a time: a key pressed while the card is still being drawn may go nowhere.
  for (let stop = 2; stop <= 6; stop += 1) {
    app.pressKeys(["Right"]);
    await until(`stop ${stop}`, async () => (await card()).label?.startsWith(`Tour step ${stop} of 6`));
  }
  assert.equal((await card()).label, "Tour step 6 of 6: Keep access data encrypted");
  const buttons = await app.browser.execute(() =>
    [...document.querySelectorAll("[data-testid=tour-card] button")].map((button) => button.textContent || button.getAttribute("aria-label")),
  );
  assert.deepEqual(buttons, ["Close tour", "Back", "Start exploring"]);
  app.pressKeys(["Right"]);
  await app.waitGone("[data-testid=tour-card]");
  assert.equal(await app.storage(`tessak.product-tour.v1.${workspaceId}`), "finished");
});

// The welcome opens in place: a click made while it is still opening lands on the button that
// was pressed. Its default button shows that it has the keyboard, as Enter presses it.
test("the welcome takes a click made while it opens and rings its default button", async () => {
  // Opens the welcome and answers once it is on the page, at the start of its opening.
  const reopen = () =>
    app.browser.executeAsync((id, done) => {
      window.dispatchEvent(new CustomEvent("tessak:restart-product-tour", { detail: { workspaceId: id } }));
      const shown = () => (document.querySelector("[data-testid=tour-welcome]") ? done() : requestAnimationFrame(shown));
      shown();
    }, workspaceId);
  const { dx, dy } = await app.screenOffset();

  // Where "Skip for now" stands once the welcome is open.
  await reopen();
  await sleep(1000);
  const [x, y] = await app.browser.execute(() => {
    const button = [...document.querySelectorAll("[data-testid=tour-welcome] button")].find((element) => element.textContent === "Skip for now");
    const box = button.getBoundingClientRect();
    return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];
  });
  app.pressKeys(["Escape"]);
  await app.waitGone("[data-testid=tour-welcome]");

  for (let round = 1; round <= 5; round += 1) {
    await reopen();
    execFileSync("xdotool", ["mousemove", String(x + dx), String(y + dy), "mousedown", "1"]);
    await sleep(100);
    execFileSync("xdotool", ["mouseup", "1"]);
    await app.waitGone("[data-testid=tour-welcome]", 3000).catch(() => {
      throw new Error(`round ${round}: the click made while the welcome opened was lost`);
    });
    execFileSync("xdotool", ["mousemove", String(dx + 5), String(dy + 5)]);
  }

  await reopen();
  await until("the default button's ring", async () => (await app.focusShown()).ring, 3000).catch(async () => {
    throw new Error(`no visible focus: ${JSON.stringify(await app.focusShown())}`);
  });
  assert.deepEqual(await app.focusShown(), { label: "Show me around", ring: true });
  app.pressKeys(["Escape"]);
  await app.waitGone("[data-testid=tour-welcome]");
});

test("the restart event reopens the tour only for the current workspace", async () => {
  await app.browser.execute(() =>
    window.dispatchEvent(new CustomEvent("tessak:restart-product-tour", { detail: { workspaceId: "ws-other" } })),
  );
  await sleep(300);
  assert.equal(await app.exists("[data-testid=tour-welcome]"), false);
  await app.browser.execute((id) =>
    window.dispatchEvent(new CustomEvent("tessak:restart-product-tour", { detail: { workspaceId: id } })), workspaceId);
  await app.waitFor("[data-testid=tour-welcome]");
  app.pressKeys(["Escape"]);
  await app.waitGone("[data-testid=tour-welcome]");
});

test("Ctrl+K opens the palette with its groups, and the filter uses the match texts", async () => {
  const now = new Date().toISOString();
  await app.invoke("save_secret", { secret: { id: "sec-1", name: "db root", category: "database", value: "s3cr3t-value", notes: "", tags: ["pg"], createdAt: now, updatedAt: now } });
  await app.invoke("save_server", { server: { id: "srv-1", name: "web-1", environment: "staging", host: "192.0.2.7", port: 22, username: "ops", authType: "ssh_key", keyPath: "", credentialSecretId: null, description: "", notes: "frontend box", tags: ["nginx"], links: [], linkedSecretIds: [], groupId: null, lastUsedAt: null, createdAt: now } });
  // The page loads its lists when the vault opens.
  await (await app.$("aside button[aria-label='Lock vault']")).click();
  await app.unlock("pass word", "[data-testid=vault-overlay]");

  app.pressKeys(["ctrl+shift+k"]);
  await app.waitFor("[cmdk-dialog]");
  assert.equal(await app.browser.execute(() => document.querySelector("[cmdk-input]").placeholder), "Search servers, clusters, secrets, actions…");
  assert.deepEqual(await paletteItems(), [
    ["Navigate", ["Dashboard", "Terminal workspace", "Runbook Search", "Settings"]],
    ["Actions", ["New server", "New cluster", "New secret", "New runbook", "Open local terminal", "Lock vault", "Load demo workspace", "Check for updates", "What's new"]],
    ["Servers", ["web-1"]],
    ["Secrets", ["db root"]],
  ]);
  assert.equal(await app.text("[cmdk-item][data-value='server-srv-1'] .cmdk-meta"), "Staging · 192.0.2.7");

  await typeInPalette("incident 502");
  assert.deepEqual(await paletteItems(), [["Navigate", ["Runbook Search"]]]);
  await typeInPalette("frontend");
  assert.deepEqual(await paletteItems(), [["Servers", ["web-1"]]]);
  await typeInPalette("zzz-nothing");
  assert.equal(await app.text("[cmdk-empty]"), "No results found.");

  await typeInPalette("credential");
  app.pressKeys(["Return"]);
  await app.waitGone("[cmdk-dialog]");
  assert.equal(await app.hash(), "#/secrets");
  // "New secret" arrives with its form open; it is closed before going on.
  await app.waitFor("[data-testid=secret-form]");
  // A click that lands while the form is still opening can be lost on a loaded machine; a
  // person clicks again.
  await until("the new-secret form to close", async () => {
    if (!(await app.exists("[data-testid=secret-form]"))) return true;
    await app.clickText("Cancel", "[data-testid=secret-form] button").catch(() => {});
    await sleep(500);
    return false;
  }, 30000);
});

test("a secret is copied from the palette, and a locked vault keeps the palette shut", async () => {
  await app.browser.execute(() => window.dispatchEvent(new KeyboardEvent("keydown", { key: "K", ctrlKey: true })));
  await app.waitFor("[cmdk-dialog]");
  await typeInPalette("secret pg");
  app.pressKeys(["Return"]);
  await app.waitToast("db root copied");
  assert.equal(app.clipboard(), "s3cr3t-value");

  app.pressKeys(["ctrl+k"]);
  await app.waitFor("[cmdk-dialog]");
  await typeInPalette("lock vault");
  app.pressKeys(["Return"]);
  await app.waitFor("[data-testid=vault-overlay]");
  app.pressKeys(["ctrl+k"]);
  await sleep(400);
  assert.equal(await app.exists("[cmdk-dialog]"), false);
  await app.unlock("pass word", "[data-testid=vault-overlay]");
});

test("choosing the open-local action adds a terminal tab to the badge", async () => {
  const before = Number(await app.text("[data-testid=terminal-badge]"));
  app.pressKeys(["ctrl+k"]);
  await app.waitFor("[cmdk-dialog]");
  await typeInPalette("shell session");
  app.pressKeys(["Return"]);
  await until("the badge", async () => Number(await app.text("[data-testid=terminal-badge]")) === before + 1);
});
