// The demo workspace from the palette: records and two runbook notes appear, and removal takes
// only the demo's own data away.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { Desktop, sleep, startReleaseListing } from "./support.mjs";

let app;
let listing;

before(async () => {
  listing = await startReleaseListing([]);
  app = await Desktop.start({ releaseUrl: listing.url });
  await app.continueLocallyAndCreateVault("pass word");
  await app.skipTour();
});

after(async () => {
  await app?.stop();
  listing?.server.close();
});

async function paletteAction(query, label) {
  app.pressKeys(["ctrl+k"]);
  await app.waitFor("[cmdk-dialog]");
  await app.fill("[cmdk-input]", query);
  await sleep(150);
  await app.clickText(label, "[cmdk-item] span");
  await app.waitGone("[cmdk-dialog]");
}

async function notes() {
  const root = (await app.invoke("notes_root", { custom: null })).value;
  const tree = (await app.invoke("notes_tree", { root })).value;
  const names = [];
  const walk = (nodes) => nodes.forEach((node) => (node.isDir ? walk(node.children ?? []) : names.push(node.name)));
  walk(tree);
  return { root, names: names.sort() };
}

test("the demo loads from the palette, flips the item, and removal leaves other data alone", async (t) => {
  const probe = await app.invoke("notes_root", { custom: null });
  if (!probe.ok) {
    t.skip(`the notes commands are not available: ${probe.reason}`);
    return;
  }
  const { root } = await notes();
  await app.invoke("notes_write", { root, path: `${root}/Own note.md`, content: "# mine" });

  await paletteAction("load demo", "Load demo workspace");
  await app.waitToast("Demo workspace loaded");
  const servers = (await app.invoke("list_servers")).value.map((server) => server.id).sort();
  assert.deepEqual(servers, ["demo-srv-prod-bastion", "demo-srv-prod-db-01"]);
  assert.deepEqual((await app.invoke("list_clusters")).value.map((cluster) => cluster.id), ["demo-cl-production"]);
  assert.deepEqual((await app.invoke("list_secrets")).value.map((secret) => secret.id), ["demo-sec-redis"]);
  const loaded = (await notes()).names;
  assert.deepEqual(loaded, ["Own note.md", "[Demo] Redis OOM on prod-db-01.md", "[Demo] Redis replication lag on prod-db-01.md"]);

  await paletteAction("remove demo", "Remove demo data");
  await app.waitToast("Demo workspace removed");
  assert.deepEqual((await app.invoke("list_servers")).value, []);
  assert.deepEqual((await app.invoke("list_secrets")).value, []);
  assert.deepEqual((await notes()).names, ["Own note.md"]);
});
