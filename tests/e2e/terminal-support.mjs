// Pieces shared by the terminal browser tests: a sandbox shell with a plain prompt, a fake
// `ssh` first on the search path (that fails for the users "refused" and "slow") and a fake
// `kubectl` (that cannot switch to the context "gone", takes six seconds for "slow", and fails for
// "held-gone" only once the file `heldSwitchRelease` exists),
// reading what a terminal pane shows, and typing into it with Enter pressed as its own key.
import { chmodSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { sandbox, sleep, until } from "./support.mjs";

export const heldSwitchRelease = join(sandbox, "release-held-gone");

export function shellEnvironment() {
  const home = join(sandbox, "home");
  const bin = join(sandbox, "bin");
  mkdirSync(bin, { recursive: true });
  writeFileSync(join(home, ".bashrc"), "PS1='$ '\nunset PROMPT_COMMAND\nHISTFILE=/dev/null\n");
  // A server whose user is "refused" cannot be reached: ssh says so and exits with 255 at once.
  // One whose user is "slow" refuses the login only after three seconds, as a server that is slow to
  // answer does.
  writeFileSync(
    join(bin, "ssh"),
    [
      "#!/bin/sh",
      'case "$*" in *" -- refused@"*) echo "ssh: connect to host 127.0.0.1 port 2299: Connection refused" >&2; exit 255;; esac',
      'case "$*" in *" -- slow@"*) sleep 3; echo "slow@127.0.0.1: Permission denied (publickey)." >&2; exit 255;; esac',
      'echo "fake ssh $*"',
      "exec /bin/bash -i",
      "",
    ].join("\n"),
  );
  chmodSync(join(bin, "ssh"), 0o755);
  // kubectl knows every context but "gone", and refuses to switch to that one, as kubectl does;
  // it takes six seconds to switch to "slow"; it refuses "held-gone" once the test lets it.
  writeFileSync(
    join(bin, "kubectl"),
    [
      "#!/bin/sh",
      'if [ "$*" = "config use-context gone" ]; then echo \'error: no context exists with the name: "gone"\' >&2; exit 1; fi',
      'if [ "$*" = "config use-context slow" ]; then sleep 6; fi',
      `if [ "$*" = "config use-context held-gone" ]; then while [ ! -e '${heldSwitchRelease}' ]; do sleep 0.1; done; exit 1; fi`,
      "exit 0",
      "",
    ].join("\n"),
  );
  chmodSync(join(bin, "kubectl"), 0o755);
  return { SHELL: "/bin/bash", PATH: `${bin}:${process.env.PATH}` };
}

// The rows of a pane as lines, from xterm's DOM renderer.
export function paneLines(app, sessionId = null) {
  return app.browser.execute((sessionId) => {
    const panes = [...document.querySelectorAll("[data-testid=terminal-pane]")];
    const pane = sessionId
      ? panes.find((element) => element.dataset.sessionId === sessionId)
      : panes.find((element) => element.dataset.active === "true");
    if (!pane) return [];
    return [...pane.querySelectorAll(".xterm-rows > div")].map((row) => row.textContent.replace(/\u00a0/g, " "));
  }, sessionId);
}

export async function waitForText(app, text, { sessionId = null, timeoutMs = 20000 } = {}) {
  return until(`"${text}" in the terminal`, async () => (await paneLines(app, sessionId)).join("\n").includes(text), timeoutMs);
}

export async function activeSessionId(app) {
  return app.browser.execute(() => document.querySelector("[data-testid=terminal-pane][data-active=true]")?.dataset.sessionId ?? null);
}

// Waits for the terminal to own the keyboard before each key, since keys sent while the window
// is busy can be lost.
export async function focusTerminal(app) {
  await until("the terminal to have the focus", () =>
    app.browser.execute(() => document.activeElement?.classList.contains("xterm-helper-textarea") === true),
  );
}

export async function typeLine(app, text) {
  await focusTerminal(app);
  app.typeText(text);
  await sleep(100);
  await focusTerminal(app);
  app.pressKeys(["Return"]);
}

export async function tabCount(app) {
  return app.browser.execute(() => document.querySelectorAll("[data-testid=terminal-tab]").length);
}

// A row that reads exactly `text` (trailing blanks aside): output, not the echoed command.
export async function waitForLine(app, text, { sessionId = null, timeoutMs = 20000 } = {}) {
  return until(
    `a line "${text}" in the terminal`,
    async () => (await paneLines(app, sessionId)).some((line) => line.trimEnd() === text),
    timeoutMs,
  );
}

// A click into the active terminal, as a person gives it the keyboard back after a dialog.
export async function clickTerminal(app) {
  await (await app.$("[data-testid=terminal-pane][data-active=true] .xterm-screen")).click();
  await focusTerminal(app);
}
