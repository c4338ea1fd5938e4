// Run by terminal-flood.sh inside its sandbox and X server. Prints one JSON object: paired rounds
// of `cat` of the flood file in the pane and under Python's pty module (seconds, MB/s, the
// ratio of each round and their medians); the resident memory of the program and of its web
// process before the first round, at the peak of each and once each has settled (the web
// process also as proportional set size); the sizes of the output events that reached the page;
// for each of several Ctrl+C pressed in the middle of a flood, how long until the terminal's rows
// stood still (and how long the key waited for the page, and how long output events went on);
// and the MB/s of the emulator alone in the same web view (parsing only, and parsing and
// painting), which bound what the pane can reach.
import { execFileSync, spawnSync } from "node:child_process";
import { readFileSync, statSync } from "node:fs";

import { Desktop, sleep, startReleaseListing, until } from "../tests/e2e/support.mjs";

const file = process.env.TESSAK_FLOOD_FILE;
const bytes = statSync(file).size;

function pythonPtySeconds() {
  const started = performance.now();
  const result = spawnSync("python3", ["-c", `import pty; pty.spawn(["cat", ${JSON.stringify(file)}])`], {
    stdio: ["ignore", "ignore", "inherit"],
  });
  if (result.status !== 0) throw new Error("python pty run failed");
  return (performance.now() - started) / 1000;
}

function childNamed(parentPid, name) {
  const children = execFileSync("pgrep", ["-P", String(parentPid)]).toString().trim().split("\n");
  return children.find((pid) => readFileSync(`/proc/${pid}/comm`, "utf8").trim() === name);
}

const kibLine = (path, key) => {
  const line = readFileSync(path, "utf8").split("\n").find((entry) => entry.startsWith(`${key}:`));
  return Number(line.split(/\s+/)[1]) / 1024;
};
const residentMiB = (pid) => kibLine(`/proc/${pid}/status`, "VmRSS");
const proportionalMiB = (pid) => kibLine(`/proc/${pid}/smaps_rollup`, "Pss");
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const round = (value, digits = 1) => +value.toFixed(digits);

async function typeInTerminal(app, text) {
  await until("the terminal focus", () =>
    app.browser.execute(() => document.activeElement?.classList.contains("xterm-helper-textarea") === true),
  );
  app.typeText(text);
  await sleep(100);
  app.pressKeys(["Return"]);
}

// Marks the time of each output event in the page, so the end of output can be read there, and
// keeps the events' sizes while asked to.
const watchOutput = (app) =>
  app.browser.execute(() => {
    window.__flood = { last: 0, bytes: 0, marks: {}, sizes: null };
    window.__TESSAK__.listen("pty://output", ({ data }) => {
      window.__flood.last = Date.now();
      window.__flood.bytes += data.length;
      window.__flood.sizes?.push(data.length);
      for (const mark of ["FLOOD-DONE", "FLOOD-STOPPED"]) if (data.includes(mark)) window.__flood.marks[mark] ??= Date.now();
    });
  });
const flood = (app) => app.browser.execute(() => window.__flood);

// The emulator alone in the same web view: the xterm.js build the page bundles, fed from memory
// in 1 MiB writes of base64 lines, once without a renderer (parsing only) and once opened over
// the pane with its size and font (parsing and painting with the DOM renderer).
const xtermFile = (path) => readFileSync(new URL(`../ui/node_modules/@xterm/${path}`, import.meta.url), "utf8");
async function emulatorAloneMBps(app, megabytes) {
  await app.browser.execute(`${xtermFile("xterm/lib/xterm.js")}\n;${xtermFile("addon-fit/lib/addon-fit.js")}`);
  const run = (painted) =>
    app.browser.executeAsync(
      (painted, megabytes, done) => {
        const line = () => {
          const random = new Uint8Array(57);
          crypto.getRandomValues(random);
          return btoa(String.fromCharCode(...random)) + "\r\n";
        };
        let chunk = "";
        while (chunk.length < 1 << 20) chunk += line();
        const pane = document.querySelector(".xterm");
        const style = getComputedStyle(document.querySelector(".xterm-rows"));
        const options = { scrollback: 5000, fontFamily: style.fontFamily, fontSize: parseFloat(style.fontSize) };
        const term = new globalThis.Terminal(options);
        let box = null;
        if (painted) {
          const rect = pane.getBoundingClientRect();
          box = document.createElement("div");
          Object.assign(box.style, { position: "fixed", left: `${rect.left}px`, top: `${rect.top}px`, width: `${rect.width}px`, height: `${rect.height}px`, zIndex: 1000 });
          document.body.append(box);
          term.open(box);
          const fit = new globalThis.FitAddon.FitAddon();
          term.loadAddon(fit);
          fit.fit();
        }
        // One write in the emulator's queue at a time, as in the pane: it drops data beyond 50 MB.
        const writes = Math.ceil((megabytes * 1e6) / chunk.length);
        const started = performance.now();
        let left = writes;
        const next = () => {
          if (left-- > 0) return term.write(chunk, next);
          const seconds = (performance.now() - started) / 1000;
          term.dispose();
          box?.remove();
          done((writes * chunk.length) / 1e6 / seconds);
        };
        next();
      },
      painted,
      megabytes,
    );
  return { parseMBps: +(await run(false)).toFixed(1), parseAndPaintMBps: +(await run(true)).toFixed(1) };
}

// Follows the terminal's rows from now on: the time of their last change of text (the cursor's
// blinking changes no text) and of the page's first Ctrl+C key press.
const watchRows = (app) =>
  app.browser.execute(() => {
    const rows = document.querySelector(".xterm-rows");
    let text = rows.textContent;
    const watch = { changed: 0, key: 0 };
    const observer = new MutationObserver(() => {
      const now = rows.textContent;
      if (now === text) return;
      text = now;
      watch.changed = Date.now();
    });
    observer.observe(rows, { childList: true, subtree: true, characterData: true });
    const onKey = (event) => {
      if (!event.ctrlKey || event.key.toLowerCase() !== "c" || watch.key) return;
      watch.key = Date.now();
    };
    window.addEventListener("keydown", onKey, true);
    watch.stop = () => {
      observer.disconnect();
      window.removeEventListener("keydown", onKey, true);
    };
    window.__rows = watch;
  });

// Ctrl+C in the middle of a flood: milliseconds from the key press until the rows stand still
// (the flood's last lines, then "^C" and the prompt), until the page saw the key, and until the
// last output event.
async function stopFlood(app) {
  await typeInTerminal(app, `cat ${file} ${file}; echo FLOOD-''STOPPED`);
  await sleep(3000);
  await watchRows(app);
  execFileSync("xdotool", ["windowfocus", "--sync", app.mainWindow]);
  const pressed = Date.now();
  execFileSync("xdotool", ["key", "--clearmodifiers", "ctrl+c"]);
  // Still once nothing changed for 1.5 s.
  await until(
    "the rows to stand still",
    async () => {
      const changed = await app.browser.execute(() => window.__rows.changed);
      return Date.now() - Math.max(changed, pressed) >= 1500;
    },
    20000,
  );
  const watch = await app.browser.execute(() => {
    window.__rows.stop();
    const { changed, key } = window.__rows;
    return { changed, key, last: window.__flood.last };
  });
  if ((await flood(app)).marks["FLOOD-STOPPED"]) throw new Error("the flood ran to its end: Ctrl+C did not stop it");
  return {
    stillMs: watch.changed - pressed,
    keyMs: watch.key ? watch.key - pressed : null,
    outputMs: Math.max(0, watch.last - pressed),
  };
}

const rounds = Number(process.env.TESSAK_FLOOD_ROUNDS ?? 5);
const stops = Number(process.env.TESSAK_FLOOD_STOPS ?? 12);
const listing = await startReleaseListing();
const app = await Desktop.start({ releaseUrl: listing.url });
try {
  await app.continueLocallyAndCreateVault();
  await app.skipTour();
  await app.go("/terminal");
  await until("the prompt", () => app.browser.execute(() => document.querySelector(".xterm-rows")?.textContent.includes("$")));
  const pid = childNamed(app.driverProcess.pid, "tessak");
  const webPid = childNamed(pid, "WebKitWebProces");
  await sleep(1000);
  const before = { program: residentMiB(pid), web: residentMiB(webPid), webPss: proportionalMiB(webPid) };
  await watchOutput(app);

  const results = [];
  const sizes = [];
  for (let index = 0; index < rounds; index += 1) {
    const peak = { program: residentMiB(pid), web: residentMiB(webPid) };
    const sampler = setInterval(() => {
      peak.program = Math.max(peak.program, residentMiB(pid));
      peak.web = Math.max(peak.web, residentMiB(webPid));
    }, 200);
    const startWeb = residentMiB(webPid);
    await app.browser.execute(() => {
      delete window.__flood.marks["FLOOD-DONE"];
      window.__flood.sizes = [];
    });
    const started = Date.now();
    await typeInTerminal(app, `cat ${file}; echo FLOOD-''DONE`);
    await until("the end of the flood", async () => (await flood(app)).marks["FLOOD-DONE"], 30 * 60 * 1000);
    const paneSeconds = ((await flood(app)).marks["FLOOD-DONE"] - started) / 1000;
    sizes.push(...(await app.browser.execute(() => {
      const taken = window.__flood.sizes;
      window.__flood.sizes = null;
      return taken;
    })));
    clearInterval(sampler);
    const pythonSeconds = pythonPtySeconds();
    await sleep(2000);
    results.push({
      paneSeconds: round(paneSeconds, 2),
      pythonPtySeconds: round(pythonSeconds, 2),
      ratio: round(pythonSeconds / paneSeconds, 2),
      webPeakGrowthMiB: Math.round(peak.web - startWeb),
      webAfterMiB: Math.round(residentMiB(webPid)),
      webAfterPssMiB: Math.round(proportionalMiB(webPid)),
      programPeakMiB: Math.round(peak.program),
    });
  }

  const stopped = [];
  for (let index = 0; index < stops; index += 1) {
    stopped.push(await stopFlood(app));
    await sleep(1000);
  }

  const emulator = await emulatorAloneMBps(app, 100);
  const paneSeconds = median(results.map((entry) => entry.paneSeconds));
  const pythonSeconds = median(results.map((entry) => entry.pythonPtySeconds));
  const stillMs = stopped.map((entry) => entry.stillMs);

  console.log(
    JSON.stringify({
      megabytes: Math.round(bytes / 1e6),
      loadAverage: readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" "),
      rounds: results,
      medianPaneMBps: round(bytes / 1e6 / paneSeconds),
      medianPythonPtyMBps: round(bytes / 1e6 / pythonSeconds),
      medianRatio: median(results.map((entry) => entry.ratio)),
      programBeforeMiB: Math.round(before.program),
      webBeforeMiB: Math.round(before.web),
      webBeforePssMiB: Math.round(before.webPss),
      outputEventKiB: sizes.length
        ? { count: sizes.length, median: round(median(sizes) / 1024), max: round(Math.max(...sizes) / 1024) }
        : null,
      ctrlC: stopped,
      stillAfterCtrlCMs: stillMs.length ? { median: median(stillMs), max: Math.max(...stillMs) } : null,
      emulatorAloneParseMBps: emulator.parseMBps,
      emulatorAloneParseAndPaintMBps: emulator.parseAndPaintMBps,
    }),
  );
} finally {
  await app.stop();
  listing.server.close();
}
