// Runbook search against the real back end: the empty states, creating from the query,
// editing, searching with highlighted words, review comments (also through the preview's
// "Leave comment" menu), sharing into a second workspace and deleting. Checked on disk. A
// runbook too large to search is left out with a notice, and the others are found.
import assert from "node:assert/strict";
import { existsSync, readdirSync, readFileSync, rmSync, statSync, truncateSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { Desktop, sandbox, startReleaseListing, until } from "./support.mjs";

let app;
let listing;
let vault;
const team = join(sandbox, "home", "Team");

function findFile(folder, name) {
  for (const entry of readdirSync(folder)) {
    const path = join(folder, entry);
    if (entry === name) return path;
    if (statSync(path).isDirectory()) {
      const inside = findFile(path, name);
      if (inside) return inside;
    }
  }
  return null;
}

async function clickOn(selector) {
  const element = await app.$(selector);
  await element.waitForExist();
  await element.scrollIntoView({ block: "center" });
  await element.click();
}

before(async () => {
  listing = await startReleaseListing([]);
  app = await Desktop.start({ releaseUrl: listing.url });
  await app.continueLocallyAndCreateVault();
  await app.skipTour();
  const first = (await app.invoke("workspace_info", { notesVaultPath: null })).value;
  assert.equal((await app.invoke("workspace_create", { name: "Team", rootPath: team })).ok, true);
  assert.equal((await app.invoke("workspace_switch", { workspaceId: first.id })).ok, true);
  await app.browser.refresh();
  await app.unlock();
  vault = (await app.invoke("notes_root", { custom: null })).value;
  await app.go("/runbooks");
  await app.waitFor("[data-testid=runbook-page]");
});

after(async () => {
  await app?.stop();
  listing?.server.close();
});

test("create from the query, edit and find it again", async () => {
  await until("the empty list", async () => (await app.text("[data-testid=runbook-hits]"))?.includes("No runbooks yet"));
  await app.fill("[data-testid=runbook-query]", "disk full");
  await until("no match", async () => (await app.text("[data-testid=runbook-hits]"))?.includes("No runbook matches “disk full”."));
  await app.clickText("New runbook");
  await app.waitToast("Runbook created");
  await until("the detail", async () => (await app.text("[data-testid=runbook-title]")) === "disk full");
  const file = findFile(join(vault, "Runbooks"), readdirSync(join(vault, "Runbooks"))[0]);
  assert.match(readFileSync(file, "utf8"), /disk full/);

  await clickOn("button[aria-label=Edit]");
  const content = readFileSync(file, "utf8").replace(/\n*$/, "\n\nNginx answered 502 on web-01 until the disk was cleaned.\n");
  await app.fill("[data-testid=runbook-editor]", content);
  await app.clickText("Save");
  await app.waitToast("Saved");
  await until("the file", () => readFileSync(file, "utf8") === content);
  await app.waitGone("[data-testid=runbook-editor]");

  await app.fill("[data-testid=runbook-query]", "502 nginx a");
  await until("the hit", () => app.exists("[data-testid=runbook-hit]"));
  const marks = await app.browser.execute(() =>
    [...document.querySelectorAll("[data-testid=runbook-hit] mark")].map((mark) => mark.textContent.toLowerCase()),
  );
  assert.ok(marks.includes("502") && marks.includes("nginx") && !marks.includes("a"), JSON.stringify(marks));
  await app.fill("[data-testid=runbook-query]", "");
  await until("the count", async () => (await app.text("[data-testid=runbook-count]")) === "1 runbook");
});

test("comments through the button and through the preview's menu", async () => {
  const select = (text) =>
    app.browser.execute((text) => {
      const walker = document.createTreeWalker(document.querySelector("[data-testid=runbook-preview]"), NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const at = node.data.indexOf(text);
        if (at < 0) continue;
        const range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + text.length);
        getSelection().removeAllRanges();
        getSelection().addRange(range);
        return true;
      }
      return false;
    }, text);
  await until("the preview", async () => (await app.text("[data-testid=runbook-preview]"))?.includes("web-01"));
  assert.ok(await select("answered 502"));
  await app.clickText("Comment");
  await app.fill("[data-testid=pending-comment] textarea", "Which upstream?");
  await app.clickText("Add comment");
  await app.waitToast("Comment added");
  await until("the mark", async () => (await app.text("mark.tessak-comment-anchor")) === "answered 502");

  assert.ok(await select("web-01"));
  const [x, y] = await app.browser.execute(() => {
    const rect = getSelection().getRangeAt(0).getBoundingClientRect();
    return [Math.round(rect.left + rect.width / 2), Math.round(rect.top + rect.height / 2)];
  });
  await app.mouseClick([x, y], 3);
  await app.waitFor("[data-testid=leave-comment-menu]");
  assert.equal(await app.exists("[data-testid=text-field-menu]"), false);
  await app.clickText("Leave comment", "[role=menuitem]");
  await app.fill("[data-testid=pending-comment] textarea", "Host of record");
  await app.clickText("Add comment");
  await until("two marks", async () => (await app.browser.execute(() => document.querySelectorAll("mark.tessak-comment-anchor").length)) === 2);
  await app.clickText("Resolve");
  await until("a resolved mark", () => app.exists("mark.tessak-comment-anchor.resolved"));
  await app.screenshot("runbook-comments");
});

test("share into the other workspace, then delete", async () => {
  assert.equal(await app.isDisabled("Share"), false);
  await app.clickText("Share");
  await app.waitFor("[data-testid=share-dialog]");
  assert.equal(await app.browser.execute(() => document.querySelector("[data-testid=share-target]").selectedOptions[0].textContent), "Team");
  await app.clickText("Share runbook");
  await app.waitToast("Runbook shared");
  await app.waitGone("[data-testid=share-dialog]");
  const name = readdirSync(join(vault, "Runbooks"))[0];
  await until("the copy in Team", () => findFile(team, name.replace(/\.md$/, "-shared.md")) !== null);

  await clickOn("[data-testid=runbook-detail] button[aria-label=Delete]");
  await app.waitToast("Runbook deleted");
  await app.waitGone("[data-testid=runbook-detail]");
  assert.equal(existsSync(join(vault, "Runbooks", name)), false);
  await until("the empty list", async () => (await app.text("[data-testid=runbook-hits]"))?.includes("No runbooks yet"));
});

test("a runbook too large to search is left out with a notice", async () => {
  const folder = join(vault, "Runbooks");
  writeFileSync(join(folder, "small.md"), "# Small nginx 502\nnginx answered 502.\n");
  // 63 MiB that take no disk.
  writeFileSync(join(folder, "huge.md"), "# Huge nginx 502\n");
  truncateSync(join(folder, "huge.md"), 63 * 1024 * 1024);
  try {
    await app.fill("[data-testid=runbook-query]", "nginx 502");
    await app.waitToast("Left out of runbook search");
    const shown = await app.browser.execute(() => [...document.querySelectorAll("[role=status]")].map((toast) => toast.textContent).join("\n"));
    assert.match(shown, /Left out of runbook search\s*1 runbook larger than 2 MiB: Runbooks\/huge\.md/);
    await until("the small one", async () => (await app.text("[data-testid=runbook-hits]"))?.includes("Small nginx 502"));
    assert.equal((await app.text("[data-testid=runbook-hits]")).includes("Huge"), false);
    await app.screenshot("runbook-left-out");
  } finally {
    rmSync(join(folder, "huge.md"));
    rmSync(join(folder, "small.md"));
  }
});
