// Shared pieces of the browser tests: the program under WebKitWebDriver in this file's sandbox,
// a loopback release listing, keys and pickers answered with xdotool, the clipboard through
// xclip, and helpers that walk through onboarding and the vault. Only loopback is contacted.
import { execFileSync, spawn } from "node:child_process";
import { once } from "node:events";
import { mkdirSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { createServer as createNetServer } from "node:net";
import { join, resolve } from "node:path";
import { remote } from "webdriverio";

export const root = resolve(import.meta.dirname, "../..");
export const buildDir = resolve(root, process.env.TESSAK_BUILD_DIR ?? "build");
export const binary = join(buildDir, "tessak");
export const sandbox = process.env.TESSAK_E2E_HOME;
export const artifacts = join(buildDir, "e2e");
export const appDataDir = join(sandbox, "data", "Tessak");

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// WCAG's contrast of two computed colours.
export function contrast(a, b) {
  const luminance = (colour) => {
    const [r, g, b] = colour.match(/[\d.]+/g).slice(0, 3).map(Number).map((value) => {
      const c = value / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

export async function freePort() {
  const server = createNetServer();
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  const { port } = server.address();
  server.close();
  return port;
}

export async function until(what, check, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// The release listing the update check reads; tests change `releases` before the shell mounts,
// or set `broken` to {status, body} for a service that answers with something else.
export function startReleaseListing(releases = []) {
  const listing = { releases, broken: null, hits: [], other: [] };
  listing.server = createServer((request, response) => {
    if (request.url.startsWith("/repos/")) {
      listing.hits.push(request.url);
      response.setHeader("content-type", "application/json");
      response.statusCode = listing.broken?.status ?? 200;
      response.end(listing.broken ? listing.broken.body : JSON.stringify(listing.releases));
      return;
    }
    listing.other.push(request.url);
    response.end("<!doctype html><title>elsewhere</title><p>elsewhere</p>");
  });
  listing.server.listen(0, "127.0.0.1");
  return once(listing.server, "listening").then(() => {
    listing.port = listing.server.address().port;
    listing.url = `http://127.0.0.1:${listing.port}`;
    return listing;
  });
}

export function visibleWindows(title) {
  try {
    return execFileSync("xdotool", ["search", "--onlyvisible", "--name", title]).toString().trim().split("\n").filter(Boolean);
  } catch {
    return []; // xdotool fails when nothing matches
  }
}

export class Desktop {
  constructor(browser, driverProcess, mainWindow) {
    this.browser = browser;
    this.driverProcess = driverProcess;
    this.mainWindow = mainWindow;
  }

  // Starts WebKitWebDriver and the program; `releaseUrl` is where the update check looks.
  static async start({ releaseUrl, env = {} }) {
    mkdirSync(artifacts, { recursive: true });
    const driverPort = await freePort();
    const driverProcess = spawn("WebKitWebDriver", [`--port=${driverPort}`, "--host=127.0.0.1"], {
      env: { ...process.env, TESSAK_LOOPBACK_ONLY: "1", TESSAK_RELEASE_API_URL: releaseUrl, ...env },
      stdio: ["ignore", "inherit", "inherit"],
    });
    await until("WebKitWebDriver", async () => {
      try {
        return (await fetch(`http://127.0.0.1:${driverPort}/status`)).ok;
      } catch {
        return false;
      }
    });
    const browser = await remote({
      hostname: "127.0.0.1",
      port: driverPort,
      logLevel: "warn",
      capabilities: {
        browserName: "Tessak",
        "wdio:enforceWebDriverClassic": true,
        unhandledPromptBehavior: "ignore",
        "webkitgtk:browserOptions": { binary, args: [] },
      },
    });
    const mainWindow = await until("the main window", () => visibleWindows("^Tessak$")[0]);
    return new Desktop(browser, driverProcess, mainWindow);
  }

  async stop() {
    let programPid = null;
    try {
      programPid = Number(execFileSync("xdotool", ["getwindowpid", this.mainWindow]).toString().trim()) || null;
    } catch {
      // The window is gone already.
    }
    try {
      // A driver that lost its session can keep this waiting; the end of a file must not hang.
      await Promise.race([this.browser?.deleteSession(), new Promise((done) => setTimeout(done, 15000).unref())]);
    } catch {
      // The program ends itself when its window closes.
    }
    this.driverProcess?.kill();
    if (programPid !== null) {
      try {
        process.kill(programPid, "SIGKILL");
      } catch {
        // It ended with its window, as it should.
      }
    }
  }

  // Keys go to the focused X window, as a person's would; WebDriver's key actions only reach
  // the page, never the program's accelerators or its native dialogs.
  pressKeys(keys, windowId = this.mainWindow) {
    execFileSync("xdotool", ["windowfocus", "--sync", windowId]);
    execFileSync("xdotool", ["key", "--clearmodifiers", ...keys]);
  }

  typeText(text, windowId = this.mainWindow) {
    execFileSync("xdotool", ["windowfocus", "--sync", windowId]);
    execFileSync("xdotool", ["type", "--delay", "20", "--clearmodifiers", text]);
  }

  async nativeWindow(title) {
    return until(title, () => visibleWindows(title).find((id) => id !== this.mainWindow));
  }

  // Answers a native picker by typing the path into its location field (the name field of a
  // save picker); null cancels it. The chooser is given time to settle before keys arrive.
  async answerPicker(title, path, { save = false, folder = true } = {}) {
    const picker = await this.nativeWindow(title);
    await sleep(1000);
    if (path === null) {
      this.pressKeys(["Escape"], picker);
    } else if (save) {
      this.pressKeys(["ctrl+a"], picker);
      this.typeText(path, picker);
      await sleep(500);
      this.pressKeys(["Return"], picker);
    } else {
      // The chooser may open on its "Recent" list, where a typed folder cannot be chosen: start
      // from the home folder. A typed folder is then either chosen at once or entered; once
      // entered, Return with an empty field chooses it.
      this.pressKeys(["alt+Home"], picker);
      await sleep(500);
      this.pressKeys(["ctrl+l"], picker);
      await sleep(300);
      this.pressKeys(["ctrl+a"], picker);
      this.typeText(path, picker);
      await sleep(500);
      this.pressKeys(["Return"], picker);
      await sleep(1000);
      if (folder && visibleWindows(title).includes(picker)) {
        this.pressKeys(["ctrl+l"], picker);
        await sleep(300);
        this.pressKeys(["ctrl+a", "BackSpace", "Return"], picker);
      }
    }
    await until(`${title} to close`, () => !visibleWindows(title).includes(picker)).catch((error) => {
      execFileSync("import", ["-window", "root", join(artifacts, "picker-stuck.png")]);
      throw error;
    });
  }

  // How far page coordinates are from X screen coordinates: the pointer is moved once and the
  // page reports where it saw it.
  async screenOffset() {
    await this.browser.execute(() => {
      window.__pointer = null;
      window.addEventListener("mousemove", (event) => (window.__pointer = [event.clientX, event.clientY]), { once: true });
    });
    execFileSync("xdotool", ["mousemove", "--window", this.mainWindow, "300", "300"]);
    await sleep(100);
    execFileSync("xdotool", ["mousemove_relative", "--", "1", "1"]);
    const client = await until("the pointer", () => this.browser.execute(() => window.__pointer));
    const screen = execFileSync("xdotool", ["getmouselocation", "--shell"]).toString();
    return { dx: Number(/X=(\d+)/.exec(screen)[1]) - client[0], dy: Number(/Y=(\d+)/.exec(screen)[1]) - client[1] };
  }

  // Takes both pointers (the X server's and WebDriver's) off whatever they hovered, to the
  // sidebar's empty stretch, so that only the keyboard can show what shows on hover.
  async pointerAway() {
    execFileSync("xdotool", ["mousemove", "--window", this.mainWindow, "30", "560"]);
    await this.browser.action("pointer").move({ x: 30, y: 560 }).perform();
    await sleep(100);
  }

  // The centre of the first element that matches, in page coordinates (or an offset into it).
  centreOf(selector, offset = null) {
    return this.browser.execute(
      (selector, offset) => {
        const rect = document.querySelector(selector).getBoundingClientRect();
        return offset ? [Math.round(rect.left + offset[0]), Math.round(rect.top + offset[1])] : [Math.round(rect.left + rect.width / 2), Math.round(rect.top + rect.height / 2)];
      },
      selector,
      offset,
    );
  }

  // A real pointer click (button 3 for the context menu) where WebDriver's would not do, on
  // an element or at a point of the page.
  async mouseClick(selector, button = 1, offset = null) {
    const { dx, dy } = await this.screenOffset();
    const [x, y] = typeof selector === "string" ? await this.centreOf(selector, offset) : selector;
    execFileSync("xdotool", ["mousemove", String(x + dx), String(y + dy), "click", String(button)]);
  }

  // A real pointer drag in small steps: WebKit fires no HTML5 drag events for WebDriver's.
  async mouseDrag(fromSelector, to) {
    const { dx, dy } = await this.screenOffset();
    const [fx, fy] = await this.centreOf(fromSelector);
    const [tx, ty] = typeof to === "string" ? await this.centreOf(to) : to;
    execFileSync("xdotool", ["mousemove", String(fx + dx), String(fy + dy), "mousedown", "1"]);
    for (let step = 1; step <= 8; step += 1) {
      const x = Math.round(fx + dx + ((tx - fx) * step) / 8);
      const y = Math.round(fy + dy + ((ty - fy) * step) / 8);
      execFileSync("xdotool", ["mousemove", String(x), String(y)]);
      await sleep(60);
    }
    await sleep(200);
    execFileSync("xdotool", ["mouseup", "1"]);
  }

  // Answers a picker that allows several files by choosing every file of `folder` that its
  // filter shows.
  async answerPickerWithAll(title, folder) {
    const picker = await this.nativeWindow(title);
    await sleep(1000);
    this.pressKeys(["ctrl+l"], picker);
    await sleep(300);
    this.typeText(`${folder}/`, picker);
    await sleep(800);
    this.pressKeys(["Return"], picker);
    await sleep(800);
    this.pressKeys(["ctrl+a"], picker);
    await sleep(300);
    this.pressKeys(["alt+o"], picker);
    await until(`${title} to close`, () => !visibleWindows(title).includes(picker));
  }

  // Runs a call through the page's own primitive.
  async invoke(name, args) {
    return this.browser.executeAsync(
      (name, args, done) => {
        window.__TESSAK__.invoke(name, args).then(
          (value) => done({ ok: true, value }),
          (reason) => done({ ok: false, reason: String(reason) }),
        );
      },
      name,
      args,
    );
  }

  // How the element that has the keyboard shows it: its text or label, the colour of its ring (a
  // box shadow ring or an outline; the engine drops box shadows on native controls, so what is
  // computed here is what is painted) as painted over the background it sits on (the nearest
  // backgrounds behind it, see-through ones laid over what is behind them, and the element's own
  // opacity applied), that background, their contrast, and whether the ring is the page's shared
  // one (the ring colour of the theme) rather than the engine's. Where it has several rings (a
  // ring with an offset in the surface's colour), the one that stands out most counts.
  async focusLook() {
    // What counts is how it looks once its fades (a screen fading in, the theme's colours
    // changing) have played: a fade the engine has not moved on after a second, as happens here
    // while nothing repaints, is taken at its end.
    const fading = (finish) => {
      const focused = document.activeElement;
      const running = document.getAnimations().filter(
        (animation) =>
          animation.playState === "running" &&
          animation.effect?.target?.contains?.(focused) &&
          animation.effect.getComputedTiming().endTime !== Infinity,
      );
      if (finish) running.forEach((animation) => animation.finish());
      return running.length;
    };
    await until("the fades to play", async () => (await this.browser.execute(fading, false)) === 0, 1000).catch(() => this.browser.execute(fading, true));
    const look = await this.browser.execute(() => {
      const focused = document.activeElement;
      if (!focused || focused === document.body) return null;
      const parse = (colour) => {
        const channels = colour?.match(/[\d.]+/g)?.map(Number) ?? [];
        return channels.length < 3 ? null : [channels[0], channels[1], channels[2], channels.length >= 4 ? channels[3] : 1];
      };
      const over = (top, alpha, bottom) => [0, 1, 2].map((i) => top[i] * alpha + bottom[i] * (1 - alpha));
      const text = (channels) => `rgb(${channels.map((value) => Math.round(value)).join(", ")})`;

      let opacity = Number(getComputedStyle(focused).opacity);
      const layers = [];
      for (let node = focused.parentElement; node; node = node.parentElement) {
        const style = getComputedStyle(node);
        const colour = parse(style.backgroundColor);
        if (colour && colour[3] > 0) {
          layers.push(colour);
          if (colour[3] >= 1) break;
        } else if (layers.length === 0) {
          opacity *= Number(style.opacity);
        }
      }
      const background = layers.reverse().reduce((below, layer) => over(layer, layer[3], below), [255, 255, 255]);

      const style = getComputedStyle(focused);
      const rings = [];
      if (style.outlineStyle !== "none" && parseFloat(style.outlineWidth) > 0) rings.push(style.outlineColor);
      const shadows = style.boxShadow === "none" ? [] : style.boxShadow.split(/,(?![^(]*\))/);
      for (const shadow of shadows) if (/0px 0px 0px [1-9]/.test(shadow)) rings.push(shadow.match(/rgba?\([^)]*\)/)?.[0]);

      const probe = document.createElement("span");
      probe.style.color = "hsl(var(--ring))";
      document.documentElement.appendChild(probe);
      const shared = parse(getComputedStyle(probe).color);
      probe.remove();
      const same = (a, b) => a !== null && b !== null && [0, 1, 2].every((i) => Math.abs(a[i] - b[i]) <= 1) && a[3] === b[3];

      return {
        label: focused.textContent.trim() || focused.getAttribute("aria-label"),
        rings: rings.map(parse).filter(Boolean).map((ring) => text(over(ring, ring[3] * opacity, background))),
        background: text(background),
        shared: rings.some((ring) => same(parse(ring), shared)),
      };
    });
    if (!look) return { label: null, colour: null, background: null, contrast: 0, shared: false };
    const ranked = look.rings.map((colour) => ({ colour, contrast: contrast(colour, look.background) })).sort((a, b) => b.contrast - a.contrast);
    return { label: look.label, colour: ranked[0]?.colour ?? null, background: look.background, contrast: ranked[0]?.contrast ?? 0, shared: look.shared };
  }

  // The element that has the keyboard (its text or label) and whether it shows so: a ring that
  // stands out at least 3:1 from the background it sits on.
  async focusShown() {
    const { label, contrast } = await this.focusLook();
    return { label, ring: contrast >= 3 };
  }

  // Moves the keyboard onto `selector` with a real Tab press from the Tab stop before it.
  async tabOnto(selector) {
    await this.waitFor(selector);
    const from = await this.browser.execute((selector) => {
      const target = document.querySelector(selector);
      const stops = [...document.querySelectorAll("a[href], button:not([disabled]), input:not([disabled]), select, textarea, [tabindex]")].filter(
        (element) => element.tabIndex >= 0 && !element.closest("[inert]") && element.getClientRects().length > 0,
      );
      const before = stops[stops.indexOf(target) - 1];
      before?.focus();
      return before?.outerHTML.slice(0, 160) ?? null;
    }, selector);
    await this.browser.keys(["Tab"]);
    await until(`Tab onto ${selector}`, () => this.browser.execute((selector) => document.activeElement === document.querySelector(selector), selector), 3000).catch(async () => {
      throw new Error(`Tab from ${from} went to ${await this.browser.execute(() => document.activeElement?.outerHTML.slice(0, 200))}, not ${selector}`);
    });
  }

  // Runs `item` of the menu that the button at `selector` opens, with real key presses: Tab onto
  // the button, Enter, the arrows down to the item, Enter.
  async chooseFromMenuByKeys(selector, item) {
    await this.tabOnto(selector);
    await this.browser.keys(["Enter"]);
    await until(`${item} chosen with the arrows`, async () => {
      if ((await this.browser.execute(() => document.activeElement?.textContent)) === item) return true;
      await this.browser.keys(["ArrowDown"]);
      return false;
    });
    await this.browser.keys(["Enter"]);
  }

  // Records, from now on, the Tab presses (with or without Shift) and every element the keyboard
  // moves to outside `selector`.
  watchFocus(selector) {
    return this.browser.execute((selector) => {
      window.__focusWatch?.();
      window.__focusWatched = { keys: 0, outside: [] };
      const key = (event) => event.code === "Tab" && (window.__focusWatched.keys += 1);
      const move = (event) => event.target.closest(selector) === null && window.__focusWatched.outside.push(event.target.outerHTML.slice(0, 120));
      document.addEventListener("keydown", key, true);
      document.addEventListener("focusin", move, true);
      window.__focusWatch = () => {
        document.removeEventListener("keydown", key, true);
        document.removeEventListener("focusin", move, true);
      };
    }, selector);
  }

  // Once `keys` Tab presses have arrived: the elements outside that the keyboard went to.
  async focusLeaks(keys) {
    await until(`${keys} keys`, async () => (await this.browser.execute(() => window.__focusWatched.keys)) >= keys);
    return this.browser.execute(() => window.__focusWatched.outside);
  }

  storage(key) {
    return this.browser.execute((key) => window.localStorage.getItem(key), key);
  }

  setStorage(key, value) {
    return this.browser.execute((key, value) => window.localStorage.setItem(key, value), key, value);
  }

  clipboard() {
    try {
      return execFileSync("xclip", ["-selection", "clipboard", "-o"]).toString();
    } catch {
      return "";
    }
  }

  // As another program does: xclip keeps serving the text until someone else copies.
  setClipboard(text) {
    execFileSync("xclip", ["-selection", "clipboard", "-i"], { input: text, stdio: ["pipe", "ignore", "ignore"] });
  }

  $(selector) {
    return this.browser.$(selector);
  }

  exists(selector) {
    return this.browser.execute((selector) => document.querySelector(selector) !== null, selector);
  }

  text(selector) {
    return this.browser.execute((selector) => document.querySelector(selector)?.textContent ?? null, selector);
  }

  waitFor(selector, timeoutMs) {
    return until(selector, () => this.exists(selector), timeoutMs);
  }

  waitGone(selector, timeoutMs) {
    return until(`${selector} to go`, async () => !(await this.exists(selector)), timeoutMs);
  }

  // Clicks the first button (or menu item, link) whose visible text is exactly `label`.
  // It waits, as a person does, for the button to be enabled and to stand still: a click that
  // lands while a dialog is still sliding or zooming in can be lost.
  async clickText(label, selector = "button, [role=menuitem], a") {
    let previous = null;
    await until(`"${label}"`, async () => {
      const place = await this.browser.execute(
        (label, selector) => {
          document.querySelectorAll("[data-e2e-target]").forEach((element) => element.removeAttribute("data-e2e-target"));
          const match = [...document.querySelectorAll(selector)].find(
            (element) => element.textContent.trim() === label && !element.closest("[inert]"),
          );
          if (!match || match.disabled === true || match.getAttribute("aria-disabled") === "true") return null;
          for (let element = match; element; element = element.parentElement) {
            const moving = element
              .getAnimations()
              .some((animation) => animation.playState === "running" && animation.effect?.getTiming().iterations !== Infinity);
            if (moving) return null;
          }
          match.scrollIntoView({ block: "center" });
          match.setAttribute("data-e2e-target", "");
          const box = match.getBoundingClientRect();
          return `${box.x},${box.y},${box.width},${box.height}`;
        },
        label,
        selector,
      );
      const still = place !== null && place === previous;
      previous = place;
      return still;
    });
    await (await this.$("[data-e2e-target]")).click();
  }

  async isDisabled(label, selector = "button, [role=menuitem]") {
    return this.browser.execute(
      (label, selector) => {
        const match = [...document.querySelectorAll(selector)].find((element) => element.textContent.trim() === label);
        if (!match) return null;
        return match.disabled === true || match.getAttribute("aria-disabled") === "true" || match.hasAttribute("data-disabled");
      },
      label,
      selector,
    );
  }

  // Sets a React-bound field as typing would.
  async fill(selector, value) {
    const element = await this.$(selector);
    await element.waitForExist();
    await element.click();
    await this.browser.execute(
      (selector, value) => {
        const field = document.querySelector(selector);
        const proto = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
        Object.getOwnPropertyDescriptor(proto, "value").set.call(field, value);
        field.dispatchEvent(new Event("input", { bubbles: true }));
      },
      selector,
      value,
    );
  }

  // Whether any corner of the first visible button reading `label` lies under a toast.
  underToasts(label) {
    return this.browser.execute((label) => {
      const button = [...document.querySelectorAll("button")].find((element) => element.textContent.trim() === label && !element.closest("[inert]"));
      const stack = document.querySelector("[role=status]")?.parentElement;
      if (!button || !stack) return null;
      const box = button.getBoundingClientRect();
      return [
        [box.left + 1, box.top + 1],
        [box.right - 1, box.top + 1],
        [box.left + 1, box.bottom - 1],
        [box.right - 1, box.bottom - 1],
      ].some(([x, y]) => stack.contains(document.elementFromPoint(x, y)));
    }, label);
  }

  toasts() {
    return this.browser.execute(() =>
      [...document.querySelectorAll("[role=status] .toast-title")].map((element) => element.textContent),
    );
  }

  async waitToast(title, timeoutMs) {
    return until(`toast "${title}"`, async () => (await this.toasts()).includes(title), timeoutMs);
  }

  hash() {
    return this.browser.execute(() => window.location.hash);
  }

  async go(path) {
    await this.browser.execute((path) => {
      window.location.hash = path;
    }, path);
    await sleep(150);
  }

  async screenshot(name) {
    await this.browser.saveScreenshot(join(artifacts, `${name}.png`));
  }

  // First start: the application-data workspace, then a new vault with `password`.
  async continueLocallyAndCreateVault(password = "correct horse") {
    await this.waitFor("[data-testid=onboarding-screen]");
    await this.clickText("Continue locally");
    await this.createVault(password);
  }

  async createVault(password = "correct horse") {
    await this.waitFor("[data-testid=vault-screen]");
    await this.fill("#master-password", password);
    await this.fill("#master-confirm", password);
    await this.clickText("Create vault");
    // The key derivation is deliberately slow, more so on a busy machine.
    await this.waitFor("[data-testid=main-shell]", 60000);
  }

  async unlock(password = "correct horse", selector = "[data-testid=vault-screen]") {
    await this.waitFor(selector);
    await this.fill("#master-password", password);
    await this.clickText("Unlock");
    await this.waitGone(selector, 60000);
  }

  async skipTour() {
    await this.waitFor("[data-testid=tour-welcome]", 30000);
    await this.clickText("Skip for now");
    await this.waitGone("[data-testid=tour-welcome]");
  }
}

export function writeCrashReport(report) {
  mkdirSync(appDataDir, { recursive: true });
  writeFileSync(join(appDataDir, "crash-last.json"), JSON.stringify(report, null, 2));
}

// The system's handler for web addresses and folders, replaced by one that writes down what
// it was asked to open, so "open" actions can be checked without a browser or file manager.
export function installFakeOpener() {
  const log = join(sandbox, "opened.txt");
  const script = join(sandbox, "record-open.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  execFileSync("chmod", ["755", script]);
  const applications = join(sandbox, "data", "applications");
  mkdirSync(applications, { recursive: true });
  writeFileSync(
    join(applications, "tessak-e2e-opener.desktop"),
    ["[Desktop Entry]", "Type=Application", "Name=Recorder", `Exec=${script} %u`,
      "MimeType=x-scheme-handler/http;x-scheme-handler/https;inode/directory;", "NoDisplay=true", ""].join("\n"),
  );
  mkdirSync(join(sandbox, "config"), { recursive: true });
  writeFileSync(
    join(sandbox, "config", "mimeapps.list"),
    ["[Default Applications]", "x-scheme-handler/http=tessak-e2e-opener.desktop",
      "x-scheme-handler/https=tessak-e2e-opener.desktop", "inode/directory=tessak-e2e-opener.desktop", ""].join("\n"),
  );
  return () => {
    try {
      return execFileSync("cat", [log]).toString().split("\n").filter(Boolean);
    } catch {
      return [];
    }
  };
}
