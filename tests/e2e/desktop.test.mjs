// Drives the real desktop program through WebKitWebDriver under Xvfb: the page's command
// primitive, events, the page security policy, the navigation rules, the opener, the menu
// accelerators (pressed with xdotool, since WebDriver key actions never reach GTK) and a
// screenshot of the window. Only loopback is contacted.
import { execFileSync, spawn } from "node:child_process";
import { once } from "node:events";
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { createServer as createNetServer } from "node:net";
import { join, resolve } from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { remote } from "webdriverio";

const root = resolve(import.meta.dirname, "../..");
const buildDir = resolve(root, process.env.TESSAK_BUILD_DIR ?? "build");
const binary = join(buildDir, "tessak");
const sandbox = process.env.TESSAK_E2E_HOME;
const artifacts = join(buildDir, "e2e");
const openedLog = join(sandbox, "opened.txt");
// Hash routing may add its own fragment; the page itself never changes.
const pageUrl = /^tessak:\/\/localhost\/index\.html(#.*)?$/;

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function freePort() {
  const server = createNetServer();
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  const { port } = server.address();
  server.close();
  return port;
}

async function until(what, check, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// The system's handler for web addresses and folders, replaced by one that writes down what
// it was asked to open.
function installFakeOpener() {
  const script = join(sandbox, "record-open.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openedLog}'\n`);
  chmodSync(script, 0o755);
  const applications = join(sandbox, "data", "applications");
  mkdirSync(applications, { recursive: true });
  writeFileSync(
    join(applications, "tessak-e2e-opener.desktop"),
    [
      "[Desktop Entry]",
      "Type=Application",
      "Name=Recorder",
      `Exec=${script} %u`,
      "MimeType=x-scheme-handler/http;x-scheme-handler/https;inode/directory;",
      "NoDisplay=true",
      "",
    ].join("\n"),
  );
  mkdirSync(join(sandbox, "config"), { recursive: true });
  writeFileSync(
    join(sandbox, "config", "mimeapps.list"),
    [
      "[Default Applications]",
      "x-scheme-handler/http=tessak-e2e-opener.desktop",
      "x-scheme-handler/https=tessak-e2e-opener.desktop",
      "inode/directory=tessak-e2e-opener.desktop",
      "",
    ].join("\n"),
  );
}

const opened = () => (existsSync(openedLog) ? readFileSync(openedLog, "utf8").split("\n").filter(Boolean) : []);

// A loopback web server: it plays the release listing and records every other request, so
// that a refused navigation can be seen not to arrive.
const hits = [];
const web = createServer((request, response) => {
  if (request.url.startsWith("/repos/")) {
    response.setHeader("content-type", "application/json");
    response.end(JSON.stringify([
      { tag_name: "v9.9.9", html_url: "https://releases.example/draft", draft: true },
      { tag_name: "v1.2.0", html_url: "https://releases.example/v1.2.0", draft: false },
    ]));
    return;
  }
  hits.push(request.url);
  response.end("<!doctype html><title>elsewhere</title><p>elsewhere</p>");
});

let driverProcess;
let browser;
let webPort;

// Runs a call through the page's bridge and answers {ok, value, keys} or {ok: false, reason}
// ("error" would read as a WebDriver failure), with the keys of an object value in the order
// the page sees them (the WebDriver transport does not keep it).
async function pageInvoke(name, args) {
  return browser.executeAsync(
    (name, args, done) => {
      window.__TESSAK__.invoke(name, args).then(
        (value) => done({ ok: true, value, keys: value && typeof value === "object" ? Object.keys(value) : null }),
        (reason) => done({ ok: false, reason, type: typeof reason }),
      );
    },
    name,
    args,
  );
}

function visibleWindows(title) {
  try {
    return execFileSync("xdotool", ["search", "--onlyvisible", "--name", title]).toString().trim().split("\n").filter(Boolean);
  } catch {
    return []; // xdotool fails when nothing matches
  }
}

let mainWindow;

// Keys go to the focused X window, as a person's would; WebDriver's key actions would only
// reach the page.
function pressKeys(keys, windowId = mainWindow) {
  execFileSync("xdotool", ["windowfocus", windowId]);
  execFileSync("xdotool", ["key", "--clearmodifiers", ...keys]);
}

// A window that opens over the main one (message box, file chooser), found by its title.
async function newWindow(title) {
  return until(title, () => visibleWindows(title).find((id) => id !== mainWindow));
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  installFakeOpener();
  web.listen(0, "127.0.0.1");
  await once(web, "listening");
  webPort = web.address().port;

  const driverPort = await freePort();
  driverProcess = spawn("WebKitWebDriver", [`--port=${driverPort}`, "--host=127.0.0.1"], {
    env: { ...process.env, TESSAK_LOOPBACK_ONLY: "1", TESSAK_RELEASE_API_URL: `http://127.0.0.1:${webPort}` },
    stdio: ["ignore", "inherit", "inherit"],
  });
  await until("WebKitWebDriver", async () => {
    try {
      return (await fetch(`http://127.0.0.1:${driverPort}/status`)).ok;
    } catch {
      return false;
    }
  });

  browser = await remote({
    hostname: "127.0.0.1",
    port: driverPort,
    logLevel: "warn",
    capabilities: {
      browserName: "Tessak",
      "wdio:enforceWebDriverClassic": true,
      // The program's own message boxes are answered by the tests, not by the driver.
      unhandledPromptBehavior: "ignore",
      "webkitgtk:browserOptions": { binary, args: [] },
    },
  });
  mainWindow = await until("the main window", () => visibleWindows("^Tessak$")[0]);
  await until("the first screen", () =>
    browser.execute(() => document.querySelector("[data-testid=onboarding-screen]") !== null),
  );
});

after(async () => {
  try {
    await browser?.deleteSession();
  } catch {
    // The program ends itself when its window closes.
  }
  driverProcess?.kill();
  web.close();
});

test("the page loads from the app's scheme and boots into the first-start screen", async () => {
  assert.match(await browser.getUrl(), pageUrl);
  // A first start offers the suggested workspace, named "Personal".
  const name = await browser.execute(() => document.getElementById("workspace-name")?.value);
  assert.equal(name, "Personal");
});

test("a command through the page's primitive resolves with its value", async () => {
  const now = await pageInvoke("now_iso");
  assert.equal(now.ok, true);
  assert.match(now.value, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?\+00:00$/);

  // Asynchronous: runs on the runtime and answers later, keys in their own order.
  const update = await pageInvoke("check_for_update");
  assert.deepEqual(update, {
    ok: true,
    value: {
      currentVersion: "1.0.0",
      latestVersion: "v1.2.0",
      updateAvailable: true,
      url: "https://releases.example/v1.2.0",
    },
    keys: ["currentVersion", "latestVersion", "updateAvailable", "url"],
  });
});

test("events emitted from another thread arrive in order", async () => {
  // A terminal's output is emitted by its reader thread, piece by piece.
  await browser.execute(() => {
    window.__output = "";
    window.__exited = false;
    window.__TESSAK__.listen("pty://output", (payload) => {
      if (payload.sessionId === "e2e") window.__output += payload.data;
    });
    window.__TESSAK__.listen("pty://exit", (payload) => {
      if (payload.sessionId === "e2e") window.__exited = true;
    });
  });
  assert.deepEqual(await pageInvoke("open_local", { sessionId: "e2e", cols: 120, rows: 40 }), {
    ok: true,
    value: null,
    keys: null,
  });
  const command = "seq 1 3000; exit\r";
  assert.equal((await pageInvoke("pty_write", { sessionId: "e2e", data: command })).ok, true);
  await until("the terminal to end", () => browser.execute(() => window.__exited), 20000);
  const output = (await browser.execute(() => window.__output)).replace(/\x1b\[[0-9;?]*[A-Za-z]/g, "");
  const lines = output.split("\n").map((line) => line.split("\r").filter(Boolean).pop()?.trim() ?? "");
  const numbers = lines.filter((line) => /^\d+$/.test(line)).map(Number);
  assert.deepEqual(numbers, Array.from({ length: 3000 }, (_, i) => i + 1));
});

test("output of two sessions with characters of every width reaches each listener whole", async () => {
  // Output travels beside the events' JSON and is cut apart again in the page: a piece cut one
  // character off would show in the other session, or lose a half of a surrogate pair.
  await browser.execute(() => {
    window.__texts = { one: "", two: "" };
    window.__ended = [];
    window.__TESSAK__.listen("pty://output", (payload) => {
      if (payload.sessionId in window.__texts) {
        window.__texts[payload.sessionId] += payload.data;
        window.__keys = Object.keys(payload);
      }
    });
    window.__TESSAK__.listen("pty://exit", (payload) => window.__ended.push(payload.sessionId));
  });
  const line = "\u00e9t\u00e9 \u20ac \ud83d\ude00 ascii";
  for (const sessionId of ["one", "two"]) {
    assert.equal((await pageInvoke("open_local", { sessionId, cols: 120, rows: 40 })).ok, true);
  }
  for (const sessionId of ["one", "two"]) {
    // Every hundredth line ends in a NUL byte, which cannot travel beside the JSON.
    const command = `for i in $(seq 1 2000); do if [ $((i % 100)) = 0 ]; then printf '%s\\000\\n' "${sessionId} $i ${line}"; else echo "${sessionId} $i ${line}"; fi; done; exit\r`;
    assert.equal((await pageInvoke("pty_write", { sessionId, data: command })).ok, true);
  }
  await until("both terminals to end", () => browser.execute(() => window.__ended.length === 2), 30000);
  const { texts, keys } = await browser.execute(() => ({ texts: window.__texts, keys: window.__keys }));
  assert.deepEqual(keys, ["sessionId", "data"]);
  for (const sessionId of ["one", "two"]) {
    // What the shell writes before a command's output ends in a carriage return.
    const printed = texts[sessionId]
      .split("\r\n")
      .map((entry) => entry.split("\r").pop())
      .filter((entry) => entry.startsWith(`${sessionId} `));
    assert.deepEqual(
      printed,
      Array.from({ length: 2000 }, (_, i) => `${sessionId} ${i + 1} ${line}${(i + 1) % 100 === 0 ? "\u0000" : ""}`),
    );
  }
});

test("a failing command rejects with the error text as a plain string", async () => {
  assert.deepEqual(await pageInvoke("no_such_command", {}), {
    ok: false,
    reason: "Command no_such_command not found",
    type: "string",
  });
});

test("a call without the bridge key is not processed", async () => {
  const outcome = await browser.executeAsync((done) => {
    const channel = window.webkit.messageHandlers.tessak;
    channel.postMessage(["0".repeat(64), "now_iso", "{}"]).then(
      (value) => done({ answered: true, value }),
      (reason) => done({ answered: false, reason: String(reason?.message ?? reason) }),
    );
  });
  assert.deepEqual(outcome, { answered: false, reason: "call refused: missing or wrong bridge key" });
});

test("the bridge cannot be replaced by the page", async () => {
  const outcome = await browser.execute(() => {
    const before = window.__TESSAK__;
    try {
      window.__TESSAK__ = { invoke: () => "fake" };
    } catch {
      // strict-mode pages see a TypeError; either way nothing changes
    }
    return window.__TESSAK__ === before && Object.isFrozen(before);
  });
  assert.equal(outcome, true);
});

test("menu accelerators reach the page as events with a null payload", async () => {
  await browser.execute(() => {
    window.__received = [];
    for (const name of ["menu://new-terminal", "menu://find", "menu://close-tab"]) {
      window.__TESSAK__.listen(name, (payload) => window.__received.push([name, payload]));
    }
  });
  pressKeys(["ctrl+shift+t"]);
  await until("menu://new-terminal", () => browser.execute(() => window.__received.length >= 1));
  pressKeys(["ctrl+shift+f"]);
  await until("menu://find", () => browser.execute(() => window.__received.length >= 2));
  pressKeys(["ctrl+shift+w"]);
  await until("menu://close-tab", () => browser.execute(() => window.__received.length >= 3));
  await sleep(300);
  assert.deepEqual(await browser.execute(() => window.__received), [
    ["menu://new-terminal", null],
    ["menu://find", null],
    ["menu://close-tab", null],
  ]);
});

test("the terminal keys without Shift stay with the page", async () => {
  await browser.execute(() => {
    window.__received = [];
    window.__keys = [];
    document.addEventListener("keydown", (event) => event.ctrlKey && event.key !== "Control" && window.__keys.push(event.key));
  });
  pressKeys(["ctrl+t", "ctrl+f", "ctrl+w"]);
  await until("the keys", () => browser.execute(() => window.__keys.length >= 3));
  assert.deepEqual(await browser.execute(() => window.__keys), ["t", "f", "w"]);
  assert.deepEqual(await browser.execute(() => window.__received), []);
});

test("the page security policy blocks inline scripts and eval", async () => {
  const outcome = await browser.executeAsync((done) => {
    const violations = [];
    document.addEventListener("securitypolicyviolation", (event) => violations.push(event.violatedDirective));
    const script = document.createElement("script");
    script.textContent = "window.__inlineRan = true;";
    document.body.appendChild(script);
    let evalRan = false;
    try {
      evalRan = window.eval("1 + 1") === 2;
    } catch {
      evalRan = false;
    }
    setTimeout(() => done({ inlineRan: window.__inlineRan === true, evalRan, violations }), 200);
  });
  assert.equal(outcome.inlineRan, false);
  assert.equal(outcome.evalRan, false);
  assert.ok(outcome.violations.some((directive) => directive.startsWith("script-src")), outcome.violations.join());
});

test("the page's files carry the policy in their headers", async () => {
  const policy = await browser.executeAsync((done) => {
    fetch("/index.html").then(
      (response) => done(response.headers.get("content-security-policy")),
      (error) => done(String(error)),
    );
  });
  assert.equal(
    policy,
    "default-src 'self'; img-src 'self' data: https:; style-src 'self' 'unsafe-inline'; font-src 'self' data:; connect-src 'self'",
  );
});

test("navigation to another origin is refused", async () => {
  await browser.execute((port) => {
    window.location.href = `http://127.0.0.1:${port}/navigated`;
  }, webPort);
  await sleep(1000);
  assert.match(await browser.getUrl(), pageUrl);
  assert.equal(await browser.execute(() => typeof window.__TESSAK__), "object");
  assert.deepEqual(hits, []);
  assert.deepEqual(opened(), [], "a script's navigation is not handed to the opener");
});

test("a clicked web link opens with the system's handler, not in the window", async () => {
  await browser.execute((port) => {
    const link = document.createElement("a");
    link.id = "outside-link";
    link.href = `http://127.0.0.1:${port}/clicked`;
    link.target = "_blank";
    link.textContent = "outside";
    link.style.cssText = "position:fixed;top:40px;left:40px;font-size:24px;z-index:9";
    document.body.appendChild(link);
  }, webPort);
  await (await browser.$("#outside-link")).click();
  await until("the opener", () => opened().length >= 1);
  assert.deepEqual(opened(), [`http://127.0.0.1:${webPort}/clicked`]);
  assert.match(await browser.getUrl(), pageUrl);
  assert.deepEqual(hits, []);
});

test("the page's opener takes http(s) addresses and local paths only", async () => {
  const folder = join(sandbox, "a folder");
  mkdirSync(folder, { recursive: true });
  const accepted = { ok: true, value: null, keys: null };
  assert.deepEqual(await pageInvoke("plugin:opener|open", { target: `https://127.0.0.1:${webPort}/docs` }), accepted);
  assert.deepEqual(await pageInvoke("plugin:opener|open", { target: folder }), accepted);
  for (const target of ["relative/path", "mailto:a@b.c", "javascript:alert(1)", "file:///etc/passwd"]) {
    const outcome = await pageInvoke("plugin:opener|open", { target });
    assert.equal(outcome.ok, false, target);
  }
  await until("both openings", () => opened().length >= 3);
  assert.deepEqual(opened().slice(1), [`https://127.0.0.1:${webPort}/docs`, folder]);
});

test("the window keeps its minimum size of 940 x 600", async () => {
  await browser.setWindowRect(null, null, 500, 400);
  await sleep(300);
  const rect = await browser.getWindowRect();
  assert.ok(rect.width >= 940 && rect.height >= 600, JSON.stringify(rect));
  await browser.setWindowRect(null, null, 1280, 820);
  await sleep(300);
});

test("alert and confirm are native message boxes", async () => {
  await browser.execute(() => {
    window.__answers = [];
    setTimeout(() => {
      window.__answers.push(window.confirm("Delete the workspace?"));
      window.__answers.push(window.confirm("Really?"));
      window.alert("Done");
      window.__answers.push("alert closed");
    });
  });
  // While a box is open the page is blocked, as WebDriver is: only the boxes are touched.
  let previous;
  for (const key of ["Return", "Escape", "Return"]) {
    const box = await until("a message box", () =>
      visibleWindows("^Tessak$").find((id) => id !== mainWindow && id !== previous),
    );
    pressKeys([key], box);
    previous = box;
  }
  await until("the boxes to close", () => visibleWindows("^Tessak$").length === 1);
  assert.deepEqual(await browser.execute(() => window.__answers), [true, false, "alert closed"]);
});

test("the save picker answers the chosen path, and null when cancelled", async () => {
  const folder = join(sandbox, "home");
  const pending = pageInvoke("plugin:dialog|save", {
    title: "Export encrypted workspace backup",
    defaultPath: join(folder, "Personal.tessakbackup"),
    filters: [{ name: "Tessak backup", extensions: ["tessakbackup"] }],
  });
  pressKeys(["Return"], await newWindow("^Export encrypted workspace backup$"));
  assert.deepEqual(await pending, { ok: true, value: join(folder, "Personal.tessakbackup"), keys: null });

  const cancelled = pageInvoke("plugin:dialog|open", { title: "Open Tessak workspace", directory: true });
  pressKeys(["Escape"], await newWindow("^Open Tessak workspace$"));
  assert.deepEqual(await cancelled, { ok: true, value: null, keys: null });
});

test("the open picker with several files answers them all, and null when cancelled", async () => {
  const folder = join(sandbox, "home", "picked");
  mkdirSync(folder, { recursive: true });
  for (const name of ["a.md", "b.txt", "skipped.png"]) writeFileSync(join(folder, name), "x");
  const filters = [{ name: "Markdown / Text", extensions: ["md", "markdown", "txt"] }];
  const pending = pageInvoke("plugin:dialog|open", { title: "Import notes", multiple: true, filters });
  const picker = await newWindow("^Import notes$");
  await sleep(1000);
  pressKeys(["ctrl+l"], picker);
  await sleep(300);
  execFileSync("xdotool", ["type", "--delay", "20", "--clearmodifiers", `${folder}/`]);
  await sleep(800);
  pressKeys(["Return"], picker);
  await sleep(800);
  pressKeys(["ctrl+a"], picker);
  await sleep(300);
  pressKeys(["alt+o"], picker);
  assert.deepEqual(await pending, { ok: true, value: [join(folder, "a.md"), join(folder, "b.txt")], keys: ["0", "1"] });

  const cancelled = pageInvoke("plugin:dialog|open", { title: "Import notes", multiple: true, filters });
  pressKeys(["Escape"], await newWindow("^Import notes$"));
  assert.deepEqual(await cancelled, { ok: true, value: null, keys: null });
});

// What ImageMagick reads from a PNG: its size and how many colours it holds. A window that
// the program did not draw (blank, or one solid colour) has one or two.
function imageFacts(file) {
  const [width, height, colours] = execFileSync("identify", ["-format", "%w %h %k", file]).toString().split(" ").map(Number);
  return { width, height, colours };
}

test("a screenshot of the window is kept", async () => {
  await browser.execute(() => document.getElementById("outside-link")?.remove());
  // The page as the program renders it, taken through WebDriver...
  const page = join(artifacts, "tessak-page.png");
  await browser.saveScreenshot(page);
  const rendered = imageFacts(page);
  assert.ok(rendered.width >= 900 && rendered.height >= 500, JSON.stringify(rendered));
  assert.ok(rendered.colours > 16, `the page screenshot holds ${rendered.colours} colours`);
  // ...and the program's window as the X server shows it, menu bar included.
  const window = join(artifacts, "tessak-window.png");
  execFileSync("import", ["-window", mainWindow, window]);
  const shown = imageFacts(window);
  assert.ok(shown.width >= 940 && shown.height >= 600, JSON.stringify(shown));
  assert.ok(shown.colours > 16, `the window screenshot holds ${shown.colours} colours`);
});

// Whether the process is gone (or only waits for its parent, the driver, to collect it).
function processEnded(pid) {
  try {
    return readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].startsWith("Z");
  } catch {
    return true;
  }
}

test("Quit ends the program at once, without an event", async () => {
  const pid = Number(execFileSync("xdotool", ["getwindowpid", mainWindow]).toString().trim());
  assert.ok(pid > 0 && !processEnded(pid));
  // Every menu event leaves a mark outside the page, through the opener, so that an event sent
  // while the program ends is still seen after the page has gone.
  await browser.execute((port) => {
    for (const name of ["menu://new-terminal", "menu://find", "menu://close-tab"]) {
      window.__TESSAK__.listen(name, () =>
        window.__TESSAK__.invoke("plugin:opener|open", { target: `http://127.0.0.1:${port}/event/${name}` }),
      );
    }
  }, webPort);
  const marks = () => opened().filter((line) => line.includes("/event/"));
  // The marks work: a menu item that does send its event leaves one.
  pressKeys(["ctrl+shift+f"]);
  await until("the mark of menu://find", () => marks().length === 1);

  const pressed = Date.now();
  pressKeys(["ctrl+shift+q"]);
  // The X server may list the window for a moment after the process is gone.
  const gone = () => processEnded(pid) && visibleWindows("^Tessak$").length === 0;
  await until("the program to end and its window to go", gone);
  assert.ok(Date.now() - pressed < 5000, `the program and its window took ${Date.now() - pressed} ms to go`);
  await sleep(500);
  assert.deepEqual(marks(), [`http://127.0.0.1:${webPort}/event/menu://find`]);
});
