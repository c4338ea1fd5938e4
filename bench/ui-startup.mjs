// One start of the program under WebKitWebDriver ("run"), or the summary of several ("report").
// A run prints one JSON line: milliseconds from launching the program to its first interactive
// screen, and, inside the page, from navigation start to the bare HTML document being ready and
// to the first screen being rendered.
import { spawn } from "node:child_process";
import { once } from "node:events";
import { readdirSync, readFileSync, statSync } from "node:fs";
import { createServer } from "node:net";
import { join, resolve } from "node:path";
import { createRequire } from "node:module";
import { pathToFileURL } from "node:url";
import { brotliCompressSync, constants } from "node:zlib";

const root = resolve(import.meta.dirname, "..");
// The browser tests' own WebDriver client.
const webdriverio = createRequire(join(root, "tests/e2e/package.json")).resolve("webdriverio");
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function freePort() {
  const server = createServer();
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  const { port } = server.address();
  server.close();
  return port;
}

async function run() {
  const binary = join(resolve(root, process.env.TESSAK_BUILD_DIR ?? "build"), "tessak");
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], { stdio: "ignore" });
  for (;;) {
    try {
      if ((await fetch(`http://127.0.0.1:${port}/status`)).ok) break;
    } catch {
      await sleep(50);
    }
  }
  const launched = performance.now();
  const { remote } = await import(pathToFileURL(webdriverio).href);
  const browser = await remote({
    hostname: "127.0.0.1",
    port,
    logLevel: "error",
    capabilities: { browserName: "Tessak", "wdio:enforceWebDriverClassic": true, "webkitgtk:browserOptions": { binary, args: [] } },
  });
  let page;
  for (;;) {
    page = await browser.execute(() => {
      const screen = document.querySelector("[data-testid=onboarding-screen], [data-testid=vault-screen]");
      const mark = performance.getEntriesByName("tessak:first-screen")[0];
      const nav = performance.getEntriesByType("navigation")[0];
      return screen && mark ? { firstScreen: mark.startTime, bareDocument: nav.domContentLoadedEventEnd } : null;
    });
    if (page) break;
    await sleep(20);
  }
  const toScreen = performance.now() - launched;
  try {
    await browser.deleteSession();
  } catch {
    // the program ends with its window
  }
  driver.kill();
  console.log(JSON.stringify({ launchToScreenMs: toScreen, ...page }));
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function report(file, dist) {
  const runs = readFileSync(file, "utf8").split("\n").filter(Boolean).map((line) => JSON.parse(line));
  const pick = (key) => Math.round(median(runs.map((entry) => entry[key])));
  console.log(`runs: ${runs.length} (medians)`);
  console.log(`launch to first interactive screen (includes WebDriver session set-up): ${pick("launchToScreenMs")} ms`);
  console.log(`in the page: bare HTML document ready ${pick("bareDocument")} ms, first screen rendered ${pick("firstScreen")} ms`);
  const walk = (folder) =>
    readdirSync(folder).flatMap((name) => {
      const path = join(folder, name);
      return statSync(path).isDirectory() ? walk(path) : [path];
    });
  console.log("bundle sizes (raw / Brotli):");
  for (const path of walk(dist).sort()) {
    const data = readFileSync(path);
    const compressed = brotliCompressSync(data, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } });
    console.log(`  ${path.slice(dist.length + 1)}  ${(data.length / 1024).toFixed(1)} KiB / ${(compressed.length / 1024).toFixed(1)} KiB`);
  }
}

if (process.argv[2] === "report") report(process.argv[3], process.argv[4]);
else await run();
