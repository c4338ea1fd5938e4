// Run by terminal-flood.sh inside its sandbox and X server. Prints one JSON object: seconds and
// MB/s of `cat` of the flood file in the pane and under Python's pty module, the ratio, the
// program's resident memory before and at its peak, and the milliseconds of output after Ctrl+C.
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

function programPid(driverPid) {
  const children = execFileSync("pgrep", ["-P", String(driverPid)]).toString().trim().split("\n");
  return children.find((pid) => readFileSync(`/proc/${pid}/comm`, "utf8").trim() === "tessak");
}

const residentMiB = (pid) => {
  const line = readFileSync(`/proc/${pid}/status`, "utf8").split("\n").find((entry) => entry.startsWith("VmRSS:"));
  return Number(line.split(/\s+/)[1]) / 1024;
};

async function typeInTerminal(app, text) {
  await until("the terminal focus", () =>
    app.browser.execute(() => document.activeElement?.classList.contains("xterm-helper-textarea") === true),
  );
  app.typeText(text);
  await sleep(100);
  app.pressKeys(["Return"]);
}

// Marks the time of each output event in the page, so the end of output can be read there.
const watchOutput = (app) =>
  app.browser.execute(() => {
    window.__flood = { last: 0, bytes: 0, marks: {} };
    window.__TESSAK__.listen("pty://output", ({ data }) => {
      window.__flood.last = Date.now();
      window.__flood.bytes += data.length;
      for (const mark of ["FLOOD-DONE", "FLOOD-STOPPED"]) if (data.includes(mark)) window.__flood.marks[mark] ??= Date.now();
    });
  });
const flood = (app) => app.browser.execute(() => window.__flood);

const listing = await startReleaseListing();
const app = await Desktop.start({ releaseUrl: listing.url });
try {
  await app.continueLocallyAndCreateVault();
  await app.skipTour();
  await app.go("/terminal");
  await until("the prompt", () => app.browser.execute(() => document.querySelector(".xterm-rows")?.textContent.includes("$")));
  const pid = programPid(app.driverProcess.pid);
  await sleep(1000);
  const rssBefore = residentMiB(pid);
  await watchOutput(app);

  let rssPeak = rssBefore;
  const sampler = setInterval(() => (rssPeak = Math.max(rssPeak, residentMiB(pid))), 200);
  const started = Date.now();
  await typeInTerminal(app, `cat ${file}; echo FLOOD-''DONE`);
  await until("the end of the flood", async () => (await flood(app)).marks["FLOOD-DONE"], 30 * 60 * 1000);
  const paneSeconds = ((await flood(app)).marks["FLOOD-DONE"] - started) / 1000;
  clearInterval(sampler);

  const pythonSeconds = pythonPtySeconds();

  // Ctrl+C in the middle of a flood: how long output goes on once the key is pressed.
  await typeInTerminal(app, `cat ${file} ${file}; echo FLOOD-''STOPPED`);
  await sleep(3000);
  const pressed = Date.now();
  app.pressKeys(["ctrl+c"]);
  await sleep(3000);
  const stopMs = (await flood(app)).last - pressed;

  console.log(
    JSON.stringify({
      megabytes: Math.round(bytes / 1e6),
      paneSeconds: +paneSeconds.toFixed(2),
      paneMBps: +(bytes / 1e6 / paneSeconds).toFixed(1),
      pythonPtySeconds: +pythonSeconds.toFixed(2),
      pythonPtyMBps: +(bytes / 1e6 / pythonSeconds).toFixed(1),
      ratio: +(pythonSeconds / paneSeconds).toFixed(2),
      rssBeforeMiB: Math.round(rssBefore),
      rssPeakMiB: Math.round(rssPeak),
      rssGrowthMiB: Math.round(rssPeak - rssBefore),
      outputAfterCtrlCMs: Math.max(0, stopMs),
    }),
  );
} finally {
  await app.stop();
  listing.server.close();
}
