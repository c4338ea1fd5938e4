// How the shell looks to a new user in the real window: the sidebar's marker and badge, the
// assistant button's tooltip beside its panel, drop-downs that can be read in both themes (the box and its open list), the focus
// ring of controls reached by Tab in both themes, the server detail's
// first Escape, the lock screen that keeps every key from the terminal behind it, the session memory's buttons
// and toasts that keep clear of them, the notes preview's copy button, and the vault screen's way
// to another workspace. Only loopback is contacted.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { Desktop, artifacts, contrast, sandbox, sleep, startReleaseListing, until } from "./support.mjs";
import { focusTerminal, shellEnvironment, tabCount, typeLine, waitForLine, waitForText } from "./terminal-support.mjs";

let app;
let listing;

before(async () => {
  listing = await startReleaseListing();
  app = await Desktop.start({ releaseUrl: listing.url, env: shellEnvironment() });
  await app.continueLocallyAndCreateVault();
  await app.skipTour();
});

after(async () => {
  await app?.stop();
  listing?.server.close();
});

// The element a person would hit at the centre of `selector`'s box is that element (or inside it).
function hitsItself(selector) {
  return app.browser.execute((selector) => {
    const element = [...document.querySelectorAll(selector)].find((candidate) => !candidate.closest("[inert]"));
    if (!element) return null;
    const box = element.getBoundingClientRect();
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return hit !== null && (hit === element || element.contains(hit));
  }, selector);
}

function rectOf(selector) {
  return app.browser.execute((selector) => {
    const element = document.querySelector(selector);
    if (!element) return null;
    const { left, top, right, bottom, width, height } = element.getBoundingClientRect();
    return { left, top, right, bottom, width, height };
  }, selector);
}

test("the sidebar marks the page shown and carries the terminal badge on its item", async () => {
  await app.go("/dashboard");
  const marks = await app.browser.execute(() =>
    [...document.querySelectorAll("aside nav a")].map((link) => ({
      label: link.getAttribute("aria-label"),
      bar: getComputedStyle(link, "::before").width,
      literal: /=>/.test(link.className),
    })),
  );
  assert.deepEqual(
    marks.map((mark) => [mark.label, mark.bar === "3px", mark.literal]),
    [
      ["Dashboard", true, false],
      ["Infrastructure", false, false],
      ["Secrets", false, false],
      ["Notebook", false, false],
      ["Runbook Search", false, false],
      ["Terminal", false, false],
    ],
  );
  const badge = await rectOf("[data-testid=terminal-badge]");
  const item = await rectOf("aside nav a[aria-label=Terminal]");
  assert.ok(badge && item, "a badge for the open terminal");
  // On the item's top-right corner, not the window's.
  assert.ok(badge.left > item.left && badge.left < item.right && badge.top >= item.top - badge.height && badge.bottom <= item.bottom, JSON.stringify({ badge, item }));
  await app.screenshot("sidebar");
  await app.go("/settings");
  await until("the Settings link marked", () =>
    app.browser.execute(() => getComputedStyle(document.querySelector("aside a[aria-label=Settings]"), "::before").width === "3px"),
  );
  await app.go("/dashboard");
});

// The select's own box is drawn by the page, and its text stands out from what is behind it.
function selectLook(selector) {
  return app.browser.execute((selector) => {
    const select = document.querySelector(selector);
    const style = getComputedStyle(select);
    let background = style.backgroundColor;
    for (let element = select; element && /rgba\(.*, 0\)|transparent/.test(background); element = element.parentElement) {
      background = getComputedStyle(element).backgroundColor;
    }
    const option = getComputedStyle(select.options[select.selectedIndex] ?? select.options[0]);
    return { appearance: style.webkitAppearance || style.appearance, color: style.color, background, optionColor: option.color, optionBackground: option.backgroundColor };
  }, selector);
}

async function setTheme(theme) {
  await app.go("/settings");
  await app.clickText("Appearance", "button");
  const select = await app.$("select[aria-label=Theme]");
  await select.selectByAttribute("value", theme);
  await until(`the ${theme} theme`, () => app.browser.execute((dark) => document.documentElement.classList.contains("dark") === dark, theme === "dark"));
}

// Clicks the select with the real pointer so that the engine opens its own list, and keeps a
// picture of the whole screen.
async function openListAndShoot(selector, name) {
  await app.mouseClick(selector);
  await sleep(800);
  execFileSync("import", ["-window", "root", join(artifacts, `${name}.png`)]);
  app.pressKeys(["Escape"]);
  await sleep(300);
}

test("drop-downs are readable in both themes, open or closed", async () => {
  for (const theme of ["dark", "light"]) {
    await setTheme(theme);
    await app.go("/infrastructure");
    await app.clickText("Add server");
    await app.waitFor("[data-testid=server-form]");
    for (const selector of ["[data-testid=server-form] select"]) {
      const look = await selectLook(selector);
      assert.equal(look.appearance, "none", `${theme}: the page draws the box`);
      assert.ok(contrast(look.color, look.background) >= 4.5, `${theme}: ${JSON.stringify(look)}`);
      assert.ok(contrast(look.optionColor, look.optionBackground) >= 4.5, `${theme}: ${JSON.stringify(look)}`);
    }
    await app.screenshot(`server-form-${theme}`);
    await openListAndShoot("[data-testid=server-form] select", `server-form-list-${theme}`);
    app.pressKeys(["Escape"]);
    await app.waitGone("[data-testid=server-form]");
  }
  await setTheme("dark");
});

// The engine's own blue ring stands out less than 3:1 from the light theme's pale surfaces: every
// control reached by Tab shows the page's ring instead, at least 3:1 against the surface behind
// it, in both themes. A toast lives 3.2 s: it is made just before its Close is reached.
test("controls reached by Tab show the page's ring, standing out at least 3:1, in both themes", async () => {
  const showToast = async () => {
    await app.browser.keys(["Control", "k"]);
    await app.waitFor("[cmdk-dialog]");
    await until("the palette's update check", () =>
      app.browser.execute(() => {
        const item = [...document.querySelectorAll("[cmdk-item]")].find((element) => element.textContent.includes("Check for updates"));
        item?.click();
        return Boolean(item);
      }),
    );
    await app.waitFor("[role=status] button[aria-label=Close]");
  };
  const controls = [
    ["a sidebar item", "/dashboard", "aside nav a[data-tour=secrets]"],
    ["the top bar's search", "/dashboard", "header > button"],
    ["a dashboard card", "/dashboard", "[data-testid=stat-Servers]"],
    ["a settings section", "/settings", "nav[aria-label='Settings sections'] button[data-section=sync]"],
    ["a toast's Close", "/dashboard", "[role=status] button[aria-label=Close]", showToast],
  ];
  const faint = [];
  for (const theme of ["light", "dark"]) {
    await setTheme(theme);
    for (const [name, path, selector, prepare] of controls) {
      for (let attempt = 1; ; attempt += 1) {
        await app.go(path);
        await prepare?.();
        // On a busy machine the toast can go before Tab reaches its Close, or before its ring is
        // measured (the keyboard then falls to the body, and nothing is measured): it is made
        // again.
        const retry = prepare && attempt < 5;
        const reached = await app.tabOnto(selector).then(
          () => true,
          (error) => {
            if (!retry) throw error;
            return false;
          },
        );
        if (!reached) continue;
        const look = await app.focusLook();
        if (retry && look.label === null) continue;
        if (!look.shared || look.contrast < 3) faint.push({ theme, name, ...look });
        break;
      }
    }
  }
  await setTheme("dark");
  assert.deepEqual(faint, []);
});

test("the server detail's first Escape closes it: no status tooltip opens with it", async () => {
  const now = new Date().toISOString();
  await app.invoke("save_server", { server: { id: "srv-esc", name: "esc-1", environment: "staging", host: "127.0.0.1", port: 1, username: "ops", authType: "ssh_key", keyPath: "", credentialSecretId: null, description: "", notes: "", tags: [], links: [], linkedSecretIds: [], groupId: null, lastUsedAt: null, createdAt: now } });
  await app.browser.refresh();
  await app.unlock();
  await app.go("/infrastructure");
  await (await app.$("[data-testid=server-card]")).click();
  await app.waitFor("[data-testid=server-detail]");
  await sleep(800);
  assert.equal(await app.exists("[role=tooltip]"), false, "no tooltip on open");
  app.pressKeys(["Escape"]);
  await app.waitGone("[data-testid=server-detail]", 3000);
});

// Locked over a live shell: Tab goes round the lock screen only, and neither typed keys nor the
// native menu's terminal keys reach what it hides. Unlocking gives the terminal the keyboard.
test("locked over the terminal, the keyboard stays in the lock screen and the shell gets nothing", async () => {
  const leaked = join(sandbox, "home", "leaked");
  await app.go("/terminal");
  await waitForText(app, "$ ");
  await focusTerminal(app);
  const tabs = await tabCount(app);
  await (await app.$("aside button[aria-label='Lock vault']")).click();
  await app.waitFor("[data-testid=vault-overlay]");
  await until("the password field to have the keyboard", () => app.browser.execute(() => document.activeElement?.id === "master-password"));
  assert.equal(await app.browser.execute(() => document.querySelector("[data-testid=main-shell]").hasAttribute("inert")), true);

  await app.watchFocus("[data-testid=vault-overlay]");
  app.pressKeys(Array(20).fill("Tab"));
  app.pressKeys(Array(5).fill("shift+Tab"));
  assert.deepEqual(await app.focusLeaks(25), []);

  // Typed on the lock screen's button (letters go nowhere, Return tries an empty password), and
  // the native menu's new-terminal key.
  await until("the Unlock button to have the keyboard", async () => {
    if ((await app.focusShown()).label === "Unlock") return true;
    app.pressKeys(["Tab"]);
    return false;
  });
  app.typeText(`touch ${leaked}`);
  app.pressKeys(["Return", "ctrl+shift+t"]);
  await app.waitFor("[data-testid=vault-error]");
  await app.unlock("correct horse", "[data-testid=vault-overlay]");
  await focusTerminal(app);
  // The shell runs what it is given in order: once this has run, anything typed before would have.
  await typeLine(app, "echo after-$((6*7))");
  await waitForLine(app, "after-42");
  assert.equal(existsSync(leaked), false);
  assert.equal(await tabCount(app), tabs);
});

test("the session memory's buttons stay inside the window, and toasts keep clear of the terminal's controls", async () => {
  for (const width of [1300, 1400]) {
    await app.browser.setWindowRect(null, null, width, 860);
    await sleep(500);
    if (!(await app.exists("[data-testid=session-memory-panel]"))) await (await app.$("button[aria-label='Show session memory']")).click();
    await app.waitFor("[data-testid=session-memory-panel]");
    const overflow = await app.browser.execute(() =>
      [...document.querySelectorAll("[data-testid=session-memory-panel] button")].map((button) => button.getBoundingClientRect().right - window.innerWidth).filter((past) => past > 0),
    );
    assert.deepEqual(overflow, [], `at ${width} px`);
  }
  await app.screenshot("session-memory");

  // No profile is configured: asking fails at once with a toast, which must leave "Ask AI" and
  // the capture buttons reachable.
  await app.fill("input[placeholder='Problem for AI...']", "why");
  await app.clickText("Ask AI", "button");
  await app.waitToast("AI provider is not configured");
  await app.screenshot("toast-over-terminal");
  for (const label of ["Ask AI", "Generate runbook", "Start session capture"]) {
    assert.equal(await app.underToasts(label), false, `${label} is not under the toast`);
  }
  assert.equal(await hitsItself("[role=status]"), true, "the toast itself is seen");
});

test("the notes preview's copy button never covers the end of a long code line", async () => {
  const { value: root } = await app.invoke("notes_root", { custom: null });
  const { value: note } = await app.invoke("notes_create", { root, parent: root, name: "Long line" });
  const line = `curl -sS https://example.invalid/api/v1/health --header 'Accept: application/json' --max-time 5 # ${"x".repeat(60)}END`;
  await app.invoke("notes_write", { root, path: note, content: `# Long\n\n\`\`\`\n${line}\n\`\`\`\n` });
  await app.go("/notes");
  await app.browser.refresh();
  await app.unlock();
  await app.go("/notes");
  await app.clickText("Long line", "[data-testid=note-row] *");
  await app.waitFor("[data-testid=note-preview] .code-block .copy-code-btn");
  const covered = () =>
    app.browser.execute(() => {
      const block = document.querySelector("[data-testid=note-preview] .code-block");
      const pre = block.querySelector("pre");
      const button = block.querySelector(".copy-code-btn").getBoundingClientRect();
      const range = document.createRange();
      range.selectNodeContents(pre);
      const view = pre.getBoundingClientRect();
      return [...range.getClientRects()].some(
        (text) => text.right > button.left && text.left < button.right && text.bottom > button.top && text.top < button.bottom && text.left < view.right && text.right > view.left,
      );
    });
  assert.equal(await covered(), false, "at the start");
  await app.browser.execute(() => {
    const pre = document.querySelector("[data-testid=note-preview] .code-block pre");
    pre.scrollLeft = pre.scrollWidth;
  });
  await sleep(200);
  assert.equal(await covered(), false, "scrolled to the end");
  await app.screenshot("notes-copy-code");
});

test("the vault screen names the workspace and switches to another known one; the switcher shows the ends of long paths", async () => {
  const deep = join(sandbox, "home", "a-rather-long-folder-name-for-workspaces", "another-deep-level", "Personal-two");
  mkdirSync(deep, { recursive: true });
  const opened = await app.invoke("workspace_open", { rootPath: deep });
  assert.equal(opened.ok, true, JSON.stringify(opened));
  await app.browser.refresh();
  await app.createVault("second pass");
  await app.skipTour();
  const switchedTo = await app.text("[data-testid=workspace-switcher]");

  await (await app.$("aside button[aria-label='Lock vault']")).click();
  await app.waitFor("[data-testid=vault-overlay]");
  assert.equal(await app.text("[data-testid=vault-overlay] [data-testid=workspace-switcher]"), switchedTo);
  await (await app.$("[data-testid=vault-overlay] [data-testid=workspace-switcher]")).click();
  await app.waitFor("[role=menu]");
  const items = await app.browser.execute(() => [...document.querySelectorAll("[role=menu] [role=menuitem]")].map((item) => item.textContent.trim()));
  assert.equal(items.length, 2, `only the known workspaces: ${items}`);
  // Each path's end shows, whatever is cut from its middle.
  const ends = await app.browser.execute(() =>
    [...document.querySelectorAll("[role=menu] [data-workspace-id]")].map((item) => {
      const spans = item.querySelectorAll("[title] > span");
      const tail = spans[spans.length - 1].getBoundingClientRect();
      const box = item.getBoundingClientRect();
      return [spans[spans.length - 1].textContent, tail.right <= box.right && tail.width > 0];
    }),
  );
  assert.deepEqual(ends.map(([, shown]) => shown), [true, true], JSON.stringify(ends));
  assert.ok(ends.some(([tail]) => tail === "/Personal-two"), JSON.stringify(ends));
  await app.screenshot("vault-switcher");
  const first = await app.browser.execute(() => document.querySelector("[role=menu] [data-workspace-id]:not([data-disabled])")?.textContent ?? null);
  assert.ok(first);
  await app.clickText(first, "[role=menuitem]");
  await app.waitToast("Workspace switched");
  await app.unlock("correct horse");
  assert.match(await app.text("[data-testid=workspace-switcher]"), /^Personal/);
});

// The assistant button's tooltip and its panel both open under the pointer: the tooltip must
// leave the panel's switch and length buttons free to be seen and pressed. Last in the file: the
// panel closes only once the engine has seen the pointer leave, which moves made with xdotool do
// not always show it.
test("the assistant button's tooltip never covers its panel's controls", async () => {
  await app.go("/dashboard");
  const { dx, dy } = await app.screenOffset();
  const [x, y] = await app.centreOf("aside button[aria-label='AI assistant settings']");
  execFileSync("xdotool", ["mousemove", String(x + dx), String(y + dy)]);
  await app.waitFor("[data-testid=assistant-panel]");
  const tip = await until("the button's tooltip", () =>
    app.browser.execute(() => {
      const content = [...document.querySelectorAll("[data-radix-popper-content-wrapper]")].find((element) => /^AI assistant/.test(element.textContent));
      if (!content) return null;
      const { left, top, right, bottom } = content.getBoundingClientRect();
      return { left, top, right, bottom };
    }),
  );
  const covered = await app.browser.execute((tip) => {
    const controls = [...document.querySelectorAll("[data-testid=assistant-panel] button")];
    return controls
      .filter((control) => {
        const box = control.getBoundingClientRect();
        return box.left < tip.right && tip.left < box.right && box.top < tip.bottom && tip.top < box.bottom;
      })
      .map((control) => control.getAttribute("aria-label"));
  }, tip);
  assert.deepEqual(covered, [], JSON.stringify(tip));

  // A press on the switch reaches it, the pointer going straight there from the button.
  const pressSwitch = async () => {
    const [sx, sy] = await app.centreOf("[data-testid=assistant-panel] button[role=switch]");
    execFileSync("xdotool", ["mousemove", String(sx + dx), String(sy + dy), "click", "1"]);
  };
  await pressSwitch();
  await app.waitFor("[data-testid=assistant-panel] button[aria-label='Enable AI assistant']");
  await pressSwitch();
  await app.waitFor("[data-testid=assistant-panel] button[aria-label='Disable AI assistant']");
  execFileSync("xdotool", ["mousemove", String(dx + 700), String(dy + 400)]);
});
