// The terminal workspace in the real program: a real bash under a pseudo-terminal, keys typed
// through the X server, Ctrl+C reaching the shell, a tab's close button shown to the keyboard, pasting another program's copy, the find bar
// from the native menu, copying one command's output, a split pair, the menu's terminal items
// while another page shows, an SSH session opened from the Infrastructure page, and a fresh shell
// after each workspace change.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { Desktop, sandbox, sleep, startReleaseListing, until } from "./support.mjs";
import {
  activeSessionId,
  clickTerminal,
  focusTerminal,
  heldSwitchRelease,
  paneLines,
  shellEnvironment,
  tabCount,
  typeLine,
  waitForLine,
  waitForText,
} from "./terminal-support.mjs";

let app;
let listing;

before(async () => {
  listing = await startReleaseListing();
  app = await Desktop.start({ releaseUrl: listing.url, env: shellEnvironment() });
  await app.continueLocallyAndCreateVault();
  await app.skipTour();
  await app.go("/terminal");
});

after(async () => {
  await app?.stop();
  listing?.server.close();
});

test("a local pane shows its banner, runs commands and passes Ctrl+C to the shell", async () => {
  await waitForText(app, "Local shell");
  await waitForText(app, "$ ");
  const lines = await paneLines(app);
  assert.match(lines[0], /^Tessak — /);

  await typeLine(app, "echo hello-$((6*7))");
  await waitForLine(app, "hello-42");

  // Ctrl+C stops the running program: the next command answers at once, not after 30 s.
  await typeLine(app, "sleep 30; echo slept");
  await sleep(500);
  await focusTerminal(app);
  app.pressKeys(["ctrl+c"]);
  await typeLine(app, "echo after-interrupt");
  await waitForLine(app, "after-interrupt", { timeoutMs: 10000 });
  assert.equal((await paneLines(app)).some((line) => line.trimEnd() === "slept"), false);
  await app.screenshot("terminal-local");
});

// Shown only under the pointer, the close button still takes Tab, and Enter on it would end a
// live session: while it has the keyboard it is shown, with its ring.
test("a tab's close button reached by Tab is shown with its ring", async () => {
  const close = "[data-testid=terminal-tab] button[aria-label^='Close ']";
  await app.pointerAway();
  const opacity = () => app.browser.execute((close) => Number(getComputedStyle(document.querySelector(close)).opacity), close);
  try {
    assert.equal(await opacity(), 0, "hidden while neither the pointer nor the keyboard is on its tab");
    await app.tabOnto(close);
    assert.ok((await opacity()) > 0, "shown while it has the keyboard");
    const look = await app.focusLook();
    assert.ok(look.shared && look.contrast >= 3, JSON.stringify(look));
  } finally {
    await clickTerminal(app);
  }
});

test("the output of one command is highlighted under the pointer and copied", async () => {
  await typeLine(app, "printf 'one  \\ntwo\\n'");
  await waitForLine(app, "two");
  // The pointer over the output's row: the pane frames that command's block.
  await app.browser.execute(() => {
    const rows = [...document.querySelectorAll("[data-testid=terminal-pane] .xterm-rows > div")].filter(
      (row) => !row.closest(".invisible"),
    );
    const row = rows.find((element) => element.textContent.startsWith("two"));
    const box = row.getBoundingClientRect();
    row.dispatchEvent(new MouseEvent("mousemove", { bubbles: true, clientX: box.left + 10, clientY: box.top + box.height / 2 }));
  });
  await app.waitFor("[data-testid=output-highlight]");
  const copy = await app.$("[data-testid=output-highlight] button[aria-label='Copy output']");
  await copy.click();
  await until("Copied", async () => (await copy.getText()).includes("Copied"));
  await until("the block on the clipboard", () => app.clipboard() === "$ printf 'one  \\ntwo\\n'\none\ntwo");
  await app.screenshot("terminal-copy");
});

// Text copied in another program (xclip owns the X clipboard) reaches the shell through the paste
// key; an empty clipboard says so rather than leaving the key looking dead.
test("Ctrl+Shift+V pastes what another program copied, and says when there is nothing", async () => {
  app.setClipboard("echo pasted-from-$((40+2))");
  await focusTerminal(app);
  app.pressKeys(["ctrl+shift+v"]);
  await waitForText(app, "$ echo pasted-from-$((40+2))");
  await focusTerminal(app);
  app.pressKeys(["Return"]);
  await waitForLine(app, "pasted-from-42");

  app.setClipboard("");
  await focusTerminal(app);
  app.pressKeys(["ctrl+shift+v"]);
  await app.waitToast("Nothing to paste");
  assert.equal((await paneLines(app)).filter((line) => line.includes("pasted-from")).length, 2);
});

test("the native menu's Find opens the bar in the active pane and Escape closes it", async () => {
  await focusTerminal(app);
  app.pressKeys(["ctrl+shift+f"]);
  await app.waitFor("[data-testid=find-bar] input[placeholder=Find]");
  await until("the find field to have the focus", () =>
    app.browser.execute(() => document.activeElement?.getAttribute("placeholder") === "Find"),
  );
  app.typeText("hello");
  await sleep(300);
  for (const label of ["Previous match (Shift+Enter)", "Next match (Enter)", "Close (Esc)"]) {
    assert.equal(await app.exists(`[data-testid=find-bar] button[aria-label='${label}']`), true, label);
  }
  // The match is selected in the terminal.
  await until("a selection", () =>
    app.browser.execute(() => document.querySelector("[data-testid=terminal-pane] .xterm-selection div") !== null),
  );
  app.pressKeys(["Escape"]);
  await app.waitGone("[data-testid=find-bar]");
  await focusTerminal(app);

  // The field keeps its text for the next opening.
  app.pressKeys(["ctrl+shift+f"]);
  await app.waitFor("[data-testid=find-bar]");
  assert.equal(await app.browser.execute(() => document.querySelector("[data-testid=find-bar] input").value), "hello");
  app.pressKeys(["Escape"]);
  await app.waitGone("[data-testid=find-bar]");
});

test("two sessions split side by side and a closed one dissolves the pair", async () => {
  const first = await activeSessionId(app);
  await (await app.$("button[aria-label='New local terminal']")).click();
  await until("a second tab", async () => (await tabCount(app)) === 2);
  const second = await until("the new pane", async () => {
    const id = await activeSessionId(app);
    return id && id !== first ? id : null;
  });
  await waitForText(app, "$ ", { sessionId: second });
  await typeLine(app, "echo in-second");
  await waitForLine(app, "in-second", { sessionId: second });

  const splitTitle = "Split current terminal with a neighbor. Alt+click tabs to choose a pair.";
  await (await app.$(`button[aria-label='${splitTitle}']`)).click();
  await app.waitFor("[role=separator][aria-label='Resize terminal split']");
  await app.waitFor("[data-testid=terminal-double-tab]");
  const widths = await app.browser.execute(() =>
    [...document.querySelectorAll("[data-testid=terminal-pane]")]
      .filter((pane) => !pane.parentElement.classList.contains("invisible"))
      .map((pane) => Math.round(pane.getBoundingClientRect().width)),
  );
  assert.equal(widths.length, 2);
  assert.ok(Math.abs(widths[0] - widths[1]) <= 2, `even halves: ${widths}`);
  // One shared assistant under the pair instead of one per pane.
  assert.equal(await app.browser.execute(() => document.querySelectorAll("[data-testid=assistant-panel]").length), 1);
  assert.match(await app.text("[data-testid=assistant-panel]"), /Use Local AI assistant/);
  await app.screenshot("terminal-split");

  // The split pairs the active session with its neighbour, which becomes the active one; each
  // pane runs its own shell.
  assert.equal(await activeSessionId(app), first);
  await typeLine(app, "echo in-first");
  await waitForLine(app, "in-first", { sessionId: first });
  assert.equal((await paneLines(app, second)).join("\n").includes("in-first"), false);

  await (await app.$("[data-testid=terminal-double-tab] button[aria-label='Close active split terminal']")).click();
  await until("one tab", async () => (await tabCount(app)) === 1);
  assert.equal(await app.exists("[role=separator][aria-label='Resize terminal split']"), false);
  assert.equal(await activeSessionId(app), second);
});

test("the native menu opens and closes terminals from another page", async () => {
  await app.go("/dashboard");
  await sleep(300);
  const before = await tabCount(app);
  app.pressKeys(["ctrl+shift+t"]);
  await until("a new tab", async () => (await tabCount(app)) === before + 1);
  assert.equal(await app.hash(), "#/dashboard");
  app.pressKeys(["ctrl+shift+w"]);
  await until("the tab to close", async () => (await tabCount(app)) === before);
  assert.equal(await app.hash(), "#/dashboard");

  // Back on the terminal page the remaining shell still holds its scroll-back.
  await app.go("/terminal");
  await waitForLine(app, "in-second");
  assert.deepEqual(listing.other, []);
});

// A saved server opened from the Infrastructure page as a user does: the pane writes the SSH
// banner and starts `ssh` (a fake one first on the search path that reports its arguments and
// runs a shell) with the arguments the back end builds for the server.
test("a server's Connect opens an SSH session with its banner and arguments", async () => {
  const now = new Date().toISOString();
  await app.invoke("save_server", {
    server: {
      id: "srv-ssh1", name: "loop-ssh", environment: "staging", host: "127.0.0.1", port: 2222, username: "ops", authType: "ssh_key",
      keyPath: "~/.ssh/id_ed25519", credentialSecretId: null, description: "", notes: "", tags: [], links: [], linkedSecretIds: [],
      groupId: "g-stage", lastUsedAt: null, createdAt: now,
    },
  });
  // The page reads the inventory when the vault opens.
  await app.browser.refresh();
  await app.unlock();
  await app.go("/infrastructure");
  await app.clickText("Connect", "[data-testid=server-card][data-server-id=srv-ssh1] button");
  await app.waitToast("Connecting to loop-ssh…");
  await app.go("/terminal");
  const session = await until("the SSH pane", () =>
    app.browser.execute(() => {
      const tab = [...document.querySelectorAll("[data-testid=terminal-tab]")].find((element) => element.textContent.includes("loop-ssh"));
      const pane = document.querySelector("[data-testid=terminal-pane][data-active=true]");
      return tab && pane ? pane.dataset.sessionId : null;
    }),
  );
  assert.match(session, /^sess-[0-9a-z]{8}$/);

  const expected = `fake ssh -p 2222 -o ServerAliveInterval=30 -o StrictHostKeyChecking=accept-new -i ${join(sandbox, "home", ".ssh", "id_ed25519")} -- ops@127.0.0.1`;
  // A long line wraps over rows: read the rows run together.
  await until("the arguments ssh was given", async () => (await paneLines(app, session)).join("").includes(expected));
  const lines = await paneLines(app, session);
  assert.deepEqual(
    lines.slice(0, 4).map((line) => line.trimEnd()),
    [
      "Tessak — the workbench for people who run infrastructure",
      "Establishing SSH session…",
      "✓ Connected to loop-ssh",
      "Authenticated with SSH key · OpenSSH",
    ],
  );
  assert.equal(lines[4].trim(), "");

  await waitForText(app, "$ ", { sessionId: session });
  await typeLine(app, "echo over-ssh-$((6*7))");
  await waitForLine(app, "over-ssh-42", { sessionId: session });
  await app.screenshot("terminal-ssh");
});

// The back end ends every shell when another workspace becomes current; the tab the page starts
// over with must run a new one, not show the ended one.
test("after a workspace change the terminal tab runs a fresh shell", async () => {
  const firstLive = async (marker) => {
    await app.go("/terminal");
    await waitForText(app, "Local shell");
    await waitForText(app, "$ ");
    assert.equal((await paneLines(app)).some((line) => line.includes("before-switch")), false);
    // The vault and tour dialogs had the keyboard last: a click gives it to the terminal.
    await clickTerminal(app);
    await typeLine(app, `echo ${marker}-$((6*7))`);
    await waitForLine(app, `${marker}-42`);
  };
  const openSwitcher = async () => {
    await (await app.$("[data-testid=workspace-switcher]")).click();
    await app.waitFor("[role=menu]");
  };

  await app.go("/terminal");
  await typeLine(app, "echo before-switch");
  await waitForLine(app, "before-switch");

  const second = join(sandbox, "home", "Second");
  mkdirSync(second, { recursive: true });
  await openSwitcher();
  await app.clickText("Open existing workspace", "[role=menuitem]");
  await app.answerPicker("^Open Tessak workspace$", second);
  await app.waitToast("Workspace opened");
  await app.createVault("second pass");
  await app.skipTour();
  await firstLive("in-second-workspace");

  // Back to the first workspace through the switcher's list.
  await openSwitcher();
  await app.clickText("Personal", "[role=menuitem] span");
  await app.unlock();
  await firstLive("back-in-first");
});

const tabState = (title, { failed = false } = {}) =>
  app.browser.execute((title, failed) => {
    const element = [...document.querySelectorAll("[data-testid=terminal-tab]")].find((entry) => entry.textContent.includes(title));
    if (!element) return null;
    const state = { id: element.dataset.sessionId, ended: element.querySelector("[data-testid=session-ended]") !== null, green: element.querySelector(".bg-success") !== null };
    return failed ? { ...state, failed: element.querySelector("[data-testid=session-failed]") !== null } : state;
  }, title, failed);

// `ssh` that ends at once (an unreachable host) must not pass for a connection: the tab says why,
// and neither the tab nor the Dashboard shows it connected, also after the moment it would be.
test("an SSH connection that fails at once says so and is never shown connected", async () => {
  const now = new Date().toISOString();
  const failing = (id, name, username) => ({
    id, name, environment: "staging", host: "127.0.0.1", port: 2299, username, authType: "password", credentialSecretId: null,
    description: "", notes: "", tags: [], links: [], linkedSecretIds: [], groupId: "g-stage", lastUsedAt: null, createdAt: now,
  });
  await app.invoke("save_server", { server: failing("srv-dead", "dead-end", "refused") });
  // For the next test: read with the inventory when the vault opens.
  await app.invoke("save_server", { server: failing("srv-slow", "slow-refusal", "slow") });
  await app.browser.refresh();
  await app.unlock();
  await app.go("/infrastructure");
  await app.clickText("Connect", "[data-testid=server-card][data-server-id=srv-dead] button");
  await app.waitToast("Connecting to dead-end…");
  await app.go("/terminal");
  const tab = () => tabState("dead-end");
  const { id } = await until("the dead-end tab", tab);
  await waitForText(app, "Connection refused", { sessionId: id });
  await waitForLine(app, "Connection failed: ssh exited with status 255", { sessionId: id });
  await sleep(1500);
  assert.deepEqual(await tab(), { id, ended: true, green: false });
  const lines = (await paneLines(app, id)).map((line) => line.trimEnd());
  assert.deepEqual(lines.filter((line) => line.includes("Connected to")), []);
  const establishing = lines.indexOf("Establishing SSH session…");
  assert.ok(establishing >= 0 && establishing < lines.findIndex((line) => line.includes("Connection refused")));
  await app.screenshot("terminal-ssh-failed");
  await app.go("/");
  await until("the Dashboard's connections", async () => /^0Connections/.test((await app.text("[data-testid='stat-Connections']")) ?? ""));
});

// `ssh` that refuses only after the moment a session is shown connected: the pane names the failure
// after the connected lines, and the tab no longer shows it connected.
test("an SSH connection refused after it was shown connected says so and is no longer shown connected", async () => {
  await app.go("/infrastructure");
  await app.clickText("Connect", "[data-testid=server-card][data-server-id=srv-slow] button");
  await app.go("/terminal");
  const { id } = await until("the slow-refusal tab", () => tabState("slow-refusal"));
  await waitForText(app, "✓ Connected to slow-refusal", { sessionId: id });
  assert.deepEqual(await tabState("slow-refusal"), { id, ended: false, green: true });
  await waitForText(app, "Permission denied (publickey).", { sessionId: id });
  await waitForLine(app, "Connection closed: ssh exited with status 255", { sessionId: id });
  await until("the tab shown ended", async () => (await tabState("slow-refusal")).ended);
  assert.deepEqual(await tabState("slow-refusal"), { id, ended: true, green: false });
  await app.go("/");
  await until("the Dashboard's connections", async () => /^0Connections/.test((await app.text("[data-testid='stat-Connections']")) ?? ""));
});

const cluster = (id, name, context) => ({
  id, name, context, namespace: "default", kubeconfigPath: "~/.kube/config", distribution: "k3s", autoDiscovered: false,
  tags: [], links: [], createdAt: new Date().toISOString(),
});

// Opens the session of a saved cluster from the command palette; the id of its tab.
const openFromPalette = async (name) => {
  // The native menu's key: a terminal with the keyboard takes Ctrl+K for the shell.
  app.pressKeys(["ctrl+shift+k"]);
  await app.waitFor("[cmdk-dialog]");
  await app.fill("[cmdk-input]", name);
  await until(`${name} in the palette`, async () => (await app.text("[cmdk-item][aria-selected=true] span")) === name);
  app.pressKeys(["Return"]);
  await app.waitGone("[cmdk-dialog]");
  await app.go("/terminal");
  return (await until(`the ${name} tab`, () => tabState(name, { failed: true }))).id;
};

// A cluster whose context kubectl refuses to switch to (the fake kubectl exits 1 for "gone"): its
// shell still opens, but the pane says the switch failed and how, with no success mark, and the
// tab is never shown connected. A cluster whose switch works is shown connected as before. Keys
// typed while a switch runs that then fails were meant for that cluster: they are dropped, and
// the pane says so.
test("a cluster whose context switch fails says so with kubectl's status and is never marked connected", async () => {
  await app.invoke("save_cluster", { cluster: cluster("cl-gone", "gone-cluster", "gone") });
  await app.invoke("save_cluster", { cluster: cluster("cl-ok", "fine-cluster", "ok") });
  await app.invoke("save_cluster", { cluster: cluster("cl-held", "held-cluster", "held-gone") });
  await app.browser.refresh();
  await app.unlock();

  const gone = await openFromPalette("gone-cluster");
  await waitForText(app, "failed: kubectl config use-context exited with status 1", { sessionId: gone });
  const rows = await paneLines(app, gone);
  const lines = rows.map((line) => line.trimEnd());
  // A narrow pane wraps the long line over rows: read the rows run together.
  assert.ok(rows.join("").includes("✗ kubectl context → gone-cluster failed: kubectl config use-context exited with status 1"), lines.join("\n"));
  const activating = lines.indexOf("Activating cluster context…");
  assert.ok(activating >= 0 && lines[activating + 1].startsWith("✗ kubectl context → gone-cluster"), lines.join("\n"));
  assert.ok(lines.includes("KUBECONFIG set automatically · kubectl"), lines.join("\n"));
  assert.equal(lines.some((line) => line.includes("✓")), false);
  // The shell is there all the same; the tab says the session is up but not as asked.
  await waitForText(app, "$ ", { sessionId: gone });
  await typeLine(app, "echo in-cluster-$((6*7))");
  await waitForLine(app, "in-cluster-42", { sessionId: gone });
  assert.deepEqual(await tabState("gone-cluster", { failed: true }), { id: gone, ended: false, green: false, failed: true });
  await app.screenshot("terminal-kube-context-failed");

  const fine = await openFromPalette("fine-cluster");
  await waitForText(app, "✓ kubectl context → fine-cluster", { sessionId: fine });
  assert.deepEqual(await tabState("fine-cluster", { failed: true }), { id: fine, ended: false, green: true, failed: false });
  assert.deepEqual(await tabState("gone-cluster", { failed: true }), { id: gone, ended: false, green: false, failed: true });

  const held = await openFromPalette("held-cluster");
  await waitForText(app, "Activating cluster context…", { sessionId: held });
  await clickTerminal(app);
  await typeLine(app, "echo early-$((3*3))");
  // The keys go through the X server: let the page have them before kubectl gives up.
  await sleep(500);
  writeFileSync(heldSwitchRelease, "");
  await waitForText(app, "Keys typed meanwhile were not sent.", { sessionId: held });
  await waitForText(app, "$ ", { sessionId: held });
  await typeLine(app, "echo later-$((2*2))");
  await waitForLine(app, "later-4", { sessionId: held });
  assert.equal((await paneLines(app, held)).some((line) => line.includes("early-9")), false);
});

// A kubectl that takes six seconds to switch (the fake one does for "slow"), as one reading a
// kubeconfig on a slow share does: keys typed into another pane meanwhile reach its shell at
// once, and those typed into the cluster's own pane reach its shell once it is up.
test("keys go through while a cluster's context switch takes seconds", async () => {
  await app.invoke("save_cluster", { cluster: cluster("cl-slow", "slow-cluster", "slow") });
  await app.browser.refresh();
  await app.unlock();
  await app.go("/terminal");
  await (await app.$("button[aria-label='New local terminal']")).click();
  const other = await until("the new local tab", async () => {
    const id = await activeSessionId(app);
    return id && (await paneLines(app, id)).join("\n").includes("$ ") ? id : null;
  });
  const slow = await openFromPalette("slow-cluster");
  await waitForText(app, "Activating cluster context…", { sessionId: slow });
  await clickTerminal(app);
  await typeLine(app, "echo early-$((3*3))");

  await (await app.$(`[data-testid=terminal-tab][data-session-id='${other}']`)).click();
  await clickTerminal(app);
  await typeLine(app, "echo other-$((2*3))");
  await waitForLine(app, "other-6", { sessionId: other });
  const stillSwitching = (await paneLines(app, slow)).join("\n");
  assert.ok(!stillSwitching.includes("kubectl context → slow-cluster"), stillSwitching);

  await waitForText(app, "✓ kubectl context → slow-cluster", { sessionId: slow });
  await waitForLine(app, "early-9", { sessionId: slow });
  assert.deepEqual(await tabState("slow-cluster", { failed: true }), { id: slow, ended: false, green: true, failed: false });
});
