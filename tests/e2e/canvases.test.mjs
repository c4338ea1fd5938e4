// The notebook's graph and diagram modes against the real back end: documents created,
// renamed and deleted from the sidebar, its hover-only buttons shown to the keyboard, nodes added from the vault, free ideas, automatic links
// from wiki links, linking a node to a note, shapes with colours; every file checked on disk.
import assert from "node:assert/strict";
import { existsSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { Desktop, contrast, sleep, startReleaseListing, until } from "./support.mjs";

let app;
let listing;
let vault;

async function clickOn(selector) {
  const element = await app.$(selector);
  await element.waitForExist();
  await element.scrollIntoView({ block: "center" });
  await element.click();
}

// The switch of the mode on show (the notes mode stays mounted, hidden, behind the others).
async function switchMode(label) {
  await until(`the ${label} mode`, () =>
    app.browser.execute((label) => {
      const button = [...document.querySelectorAll("[data-testid=notebook-mode-switch] button")].find(
        (element) => element.offsetParent !== null && element.textContent === label,
      );
      button?.click();
      return Boolean(button);
    }, label),
  );
}

const onlyFile = (folder) => {
  const files = existsSync(folder) ? readdirSync(folder).filter((name) => name.endsWith(".json")) : [];
  return files.length === 1 ? join(folder, files[0]) : null;
};

const readJson = (path) => {
  try {
    return JSON.parse(readFileSync(path, "utf8"));
  } catch {
    return null;
  }
};

before(async () => {
  listing = await startReleaseListing([]);
  app = await Desktop.start({ releaseUrl: listing.url });
  await app.continueLocallyAndCreateVault();
  await app.skipTour();
  vault = (await app.invoke("notes_root", { custom: null })).value;
  writeFileSync(join(vault, "Alpha.md"), "# Alpha\n\nSee [[Beta]].\n");
  writeFileSync(join(vault, "Beta.md"), "# Beta\n");
  await app.go("/notes");
  await until("the notes", async () => (await app.browser.execute(() => document.querySelectorAll("[data-testid=note-row]").length)) === 2);
});

after(async () => {
  await app?.stop();
  listing?.server.close();
});

test("a graph of notes, ideas and links", async () => {
  await switchMode("Graph");
  await until("the empty list", async () => (await app.text("[data-testid=graph-sidebar]"))?.includes("No graphs yet."));
  await app.clickText("New graph", "[data-testid=graph-sidebar] button");
  await app.waitFor("[data-testid=graph-canvas]");
  const folder = join(vault, ".tessak", "graphs");
  const file = await until("the graph file", () => onlyFile(folder));

  for (const name of ["Alpha", "Beta"]) {
    await clickOn("button[title='Add an existing note or folder from the vault']");
    await app.clickText(name, "[data-testid=vault-menu] [role=menuitem]");
  }
  await clickOn("button[title='Add a free node']");
  const written = await until("three nodes on disk", () => {
    const document = readJson(file);
    return document?.nodes?.length === 3 ? document : null;
  });
  assert.deepEqual(Object.keys(written), ["version", "name", "nodes", "edges", "settings"]);
  assert.deepEqual(Object.keys(written.nodes[0]), ["id", "kind", "label", "notePath", "x", "y"]);
  assert.deepEqual(Object.keys(written.nodes[2]), ["id", "kind", "label", "x", "y"]);
  assert.deepEqual(written.nodes.map((node) => [node.kind, node.label]), [["note", "Alpha"], ["note", "Beta"], ["free", "New idea"]]);
  assert.equal(written.nodes[1].x - written.nodes[0].x, 70);
  assert.deepEqual(written.edges, []);
  await until("the automatic link", () => app.exists(".react-flow__edge-floating"));

  await clickOn("button[title='Toggle auto-links from [[wiki-links]]']");
  await until("auto links off on disk", () => readJson(file)?.settings?.showAutoLinks === false);
  await app.waitGone(".react-flow__edge-floating");

  await app.mouseClick("[data-testid=graph-node][data-kind=free]", 3);
  await app.clickText("Link to note…", "[data-testid=graph-node-menu] [role=menuitem]");
  await app.fill("[data-testid=graph-node-menu] input", "alp");
  await app.clickText("Alpha", "[data-testid=graph-node-menu] [role=menuitem]");
  const linked = await until("the edge on disk", () => {
    const document = readJson(file);
    return document?.edges?.length === 1 ? document : null;
  });
  assert.deepEqual(linked.edges[0], {
    id: linked.edges[0].id,
    source: linked.nodes[2].id,
    target: linked.nodes[0].id,
    sourceHandle: "right",
    targetHandle: "left",
  });
  assert.match(linked.edges[0].id, /^e-[0-9a-z]+-[0-9a-z]+$/);

  await (await app.$("[data-testid=document-row] span[title='Double-click to rename']")).doubleClick();
  await app.fill("[data-testid=document-rename]", "Incident map");
  await app.browser.keys(["Enter"]);
  await until("the new name on disk", () => readJson(file)?.name === "Incident map");
  await app.screenshot("graph-canvas");

  // Shown only under the pointer, the row's Delete and a node's "Open in editor" still take Tab:
  // they show while they, or anything else in their row, have the keyboard.
  await clickOn("[data-testid=document-row] button[aria-label='Show nodes']");
  await app.waitFor("[data-testid=graph-node-row]");
  await app.pointerAway();
  const openInEditor = "[data-testid=graph-node-row] button:nth-of-type(2)";
  const opacity = (selector) => app.browser.execute((selector) => Number(getComputedStyle(document.querySelector(selector)).opacity), selector);
  for (const [tabOnto, shown] of [
    ["[data-testid=document-row] button[aria-label='Delete graph']", "[data-testid=document-row] button[aria-label='Delete graph']"],
    ["[data-testid=graph-node-row] button[title='Focus on canvas']", openInEditor],
    [openInEditor, openInEditor],
  ]) {
    await app.browser.execute(() => document.activeElement?.blur());
    assert.equal(await opacity(shown), 0, `${shown} hidden at first`);
    await app.tabOnto(tabOnto);
    assert.ok((await opacity(shown)) > 0, `${shown} shown with ${tabOnto} on the keyboard`);
    const look = await app.focusLook();
    assert.ok(look.shared && look.contrast >= 3, JSON.stringify(look));
  }

  await (await app.$("[data-testid=graph-node][data-kind=note]")).doubleClick();
  await until("the note opened", async () => (await app.text("[data-testid=note-title]")) === "Alpha");
});

test("a diagram of shapes, coloured, trimmed and deleted", async () => {
  await switchMode("Diagram");
  await app.clickText("New diagram", "[data-testid=diagram-sidebar] button");
  await app.waitFor("[data-testid=diagram-canvas]");
  const file = await until("the diagram file", () => onlyFile(join(vault, ".tessak", "diagrams")));
  await clickOn("button[title='Add rectangle']");
  await clickOn("button[title='Add text']");
  const written = await until("two shapes on disk", () => {
    const document = readJson(file);
    return document?.nodes?.length === 2 ? document : null;
  });
  assert.deepEqual(Object.keys(written), ["version", "name", "nodes", "edges"]);
  assert.deepEqual(written.nodes[0], { ...written.nodes[0], shape: "rectangle", label: "", width: 160, height: 80 });
  assert.deepEqual(Object.keys(written.nodes[0]), ["id", "shape", "label", "x", "y", "width", "height"]);
  assert.deepEqual(written.nodes[1], { ...written.nodes[1], shape: "text", label: "Text", width: 140, height: 44, fill: "transparent", stroke: "transparent" });

  // The text shape overlaps the rectangle's right part.
  await app.mouseClick("[data-testid=diagram-node][data-shape=rectangle]", 1, [10, 40]);
  await clickOn("[data-testid=colour-bar] button[title=Blue]");
  await until("the blue shape on disk", () => {
    const [shape] = readJson(file)?.nodes ?? [];
    return shape?.fill === "#dbeafe" && shape?.stroke === "#3b82f6";
  });
  await app.clickText("Delete selected (Del)");
  await until("one shape left", () => readJson(file)?.nodes?.length === 1);

  // Every preset on the text shape, which has no fill of its own, keeps its label readable on the
  // canvas, light or dark.
  await app.mouseClick("[data-testid=diagram-node][data-shape=text]");
  await clickOn("[data-testid=colour-bar] button[title=Gray]");
  await until("the grey text shape on disk", () => readJson(file)?.nodes?.[0]?.fill === "#f1f5f9");
  const labelLook = () =>
    app.browser.execute(() => {
      const label = document.querySelector("[data-testid=diagram-node][data-shape=text] [data-testid=diagram-node-label]");
      let background = "rgba(0, 0, 0, 0)";
      for (let element = label; element && /rgba\(.*, 0\)|transparent/.test(background); element = element.parentElement) {
        background = getComputedStyle(element).backgroundColor;
      }
      return { color: getComputedStyle(label).color, background };
    });
  const presetOnDisk = () => {
    const shape = readJson(file)?.nodes?.[0];
    return shape ? `${shape.fill} ${shape.stroke}` : null;
  };
  const faintPresets = async (theme) => {
    const faint = [];
    // Each preset differs from the one before it (the light round starts where the dark one
    // ended), so a change on disk tells that the click took: the canvas writes the document
    // after it has drawn the shape anew.
    for (const preset of ["Default", "Blue", "Green", "Amber", "Red", "Purple", "Gray", "None"]) {
      const before = presetOnDisk();
      await clickOn(`[data-testid=colour-bar] button[title=${preset}]`);
      await until(`the ${preset} preset on disk`, () => ![null, before].includes(presetOnDisk()));
      const look = await labelLook();
      if (contrast(look.color, look.background) < 4.5) faint.push({ theme, preset, ...look });
    }
    return faint;
  };
  const faint = await faintPresets("dark");
  await app.screenshot("diagram-canvas");
  // The theme is chosen on the Settings page; the diagram stays open meanwhile.
  await app.go("/settings");
  await app.clickText("Appearance", "button");
  await (await app.$("select[aria-label=Theme]")).selectByAttribute("value", "light");
  await until("the light theme", () => app.browser.execute(() => !document.documentElement.classList.contains("dark")));
  await app.go("/notes");
  await switchMode("Diagram");
  await clickOn("[data-testid=diagram-sidebar] [data-testid=document-row]");
  await app.waitFor("[data-testid=diagram-node][data-shape=text]");
  await app.mouseClick("[data-testid=diagram-node][data-shape=text]");
  await app.waitFor("[data-testid=colour-bar]");
  faint.push(...(await faintPresets("light")));
  await app.screenshot("diagram-canvas-light");
  assert.deepEqual(faint, []);

  await clickOn("[data-testid=document-row] button[title='Delete diagram']");
  await app.waitFor("[data-testid=confirm-delete]");
  assert.match(await app.text("[data-testid=confirm-delete]"), /Delete diagram\?Untitled Diagram will be permanently deleted\. Your notes are not affected\./);
  await sleep(300); // the dialog's opening animation
  await app.clickText("Delete", "[data-testid=confirm-delete] button");
  await app.waitGone("[data-testid=confirm-delete]");
  await until("the file to go", () => !existsSync(file));
  await until("the empty list", async () => (await app.text("[data-testid=diagram-sidebar]"))?.includes("No diagrams yet."));
});
