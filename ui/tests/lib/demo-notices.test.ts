import { describe, expect, it } from "vitest";

import { crashIssueUrl, crashReportText } from "../../src/components/shell/Notices";
import { terminalBadge, titleForPath } from "../../src/components/shell/nav";
import { paletteFilter } from "../../src/components/shell/CommandPalette";
import type { ApiBridge } from "../../src/lib/api";
import { demoIdPrefix, hasDemoData, loadDemoWorkspace, removeDemoWorkspace, type DemoStore } from "../../src/lib/demo";
import { defaultSettings } from "../../src/lib/settings";
import type { NoteNode } from "../../src/lib/types";

// A notes folder in memory behind the few note commands the demo uses.
function notesFolder(initial: NoteNode[]) {
  let tree = initial;
  const calls: string[] = [];
  const api = {
    notesRoot: async () => "/v",
    notesTree: async () => tree,
    notesCreateFolder: async (_root: string, _parent: string, name: string) => {
      calls.push(`folder ${name}`);
      tree = [...tree, { name, path: `/v/${name}`, isDir: true, children: [] }];
      return `/v/${name}`;
    },
    notesCreate: async (_root: string, parent: string, name: string) => {
      calls.push(`create ${name}`);
      const note = { name: `${name}.md`, path: `${parent}/${name}.md`, isDir: false };
      tree = tree.map((node) => (node.path === parent ? { ...node, children: [...(node.children ?? []), note] } : node));
      return note.path;
    },
    notesWrite: async (_root: string, path: string) => void calls.push(`write ${path}`),
    notesDelete: async (_root: string, path: string) => {
      calls.push(`delete ${path}`);
      const drop = (nodes: NoteNode[]): NoteNode[] =>
        nodes.filter((node) => node.path !== path).map((node) => ({ ...node, children: node.children && drop(node.children) }));
      tree = drop(tree);
    },
  } as unknown as ApiBridge;
  return { api, calls, tree: () => tree };
}

function memoryStore(): DemoStore {
  const store: DemoStore = {
    settings: defaultSettings,
    servers: [],
    clusters: [],
    secrets: [],
    upsertSecret: async (secret) => void (store.secrets = [...store.secrets.filter((s) => s.id !== secret.id), secret]),
    upsertServer: async (server) => ((store.servers = [...store.servers.filter((s) => s.id !== server.id), server]), true),
    upsertCluster: async (cluster) => ((store.clusters = [...store.clusters.filter((c) => c.id !== cluster.id), cluster]), true),
    deleteServer: async (id) => ((store.servers = store.servers.filter((s) => s.id !== id)), true),
    deleteCluster: async (id) => ((store.clusters = store.clusters.filter((c) => c.id !== id)), true),
    deleteSecret: async (id) => ((store.secrets = store.secrets.filter((s) => s.id !== id)), true),
  };
  return store;
}

describe("demo workspace", () => {
  it("loads into the runbook folder found ignoring case, twice without duplicates, and removes only itself", async () => {
    const own = { name: "Notes.md", path: "/v/runbooks/Notes.md", isDir: false };
    const notes = notesFolder([{ name: "runbooks", path: "/v/runbooks", isDir: true, children: [own] }]);
    const store = memoryStore();
    await loadDemoWorkspace(store, notes.api, true);
    await loadDemoWorkspace(store, notes.api, true);
    expect(notes.calls.filter((call) => call.startsWith("create"))).toHaveLength(2);
    expect(notes.calls.some((call) => call.startsWith("folder"))).toBe(false);
    expect(notes.calls.filter((call) => call.startsWith("write"))).toHaveLength(4);
    expect(store.servers).toHaveLength(2);
    expect([...store.servers, ...store.clusters, ...store.secrets].every((r) => r.id.startsWith(demoIdPrefix))).toBe(true);
    expect(hasDemoData([store.servers])).toBe(true);

    store.servers = [...store.servers, { ...store.servers[0], id: "mine" }];
    await removeDemoWorkspace(store, notes.api, true);
    expect(store.servers.map((s) => s.id)).toEqual(["mine"]);
    expect(store.clusters).toEqual([]);
    expect(store.secrets).toEqual([]);
    expect(notes.tree()[0].children).toEqual([own]);
  });

  it("creates the runbook folder when it is missing", async () => {
    const notes = notesFolder([]);
    await loadDemoWorkspace(memoryStore(), notes.api, true);
    expect(notes.calls[0]).toBe("folder Runbooks");
  });
});

describe("shell helpers", () => {
  it.each([
    ["/dashboard", "Dashboard"],
    ["/notes", "Notebook"],
    ["/runbooks", "Runbook Search"],
    ["/settings", "Settings"],
    ["/terminal", "Terminal"],
    ["/elsewhere", "Dashboard"],
  ])("the top bar reads %s as %s", (path, title) => {
    expect(titleForPath(path)).toBe(title);
  });

  it.each([
    [0, null],
    [1, "1"],
    [9, "9"],
    [10, "9+"],
  ])("a badge for %i sessions reads %s", (count, badge) => {
    expect(terminalBadge(count)).toBe(badge);
  });

  it("the palette filter needs every typed word in the label or match text", () => {
    const keys = ["Runbook Search", "runbook search incident 502 fix what helped"];
    expect(paletteFilter("nav-runbooks", "INCIDENT 502", keys)).toBe(1);
    expect(paletteFilter("nav-runbooks", "incident 503", keys)).toBe(0);
    expect(paletteFilter("nav-runbooks", "nav", keys)).toBe(0);
    expect(paletteFilter("nav-runbooks", "", keys)).toBe(1);
  });

  it("the crash report is four lines and the issue link carries title and body", () => {
    const report = { at: "2026-01-01T00:00:00Z", version: "1.0.0", os: "linux", location: "a.cpp:1", message: "x".repeat(100) };
    expect(crashReportText(report).split("\n")).toEqual([
      "Tessak 1.0.0 on linux",
      "When: 2026-01-01T00:00:00Z",
      "Where: a.cpp:1",
      `Panic: ${"x".repeat(100)}`,
    ]);
    const url = new URL(crashIssueUrl(report, "https://example.invalid/issues/new"));
    expect(url.searchParams.get("title")).toBe(`Crash: ${"x".repeat(80)}`);
    expect(url.searchParams.get("body")).toBe(`${crashReportText(report)}\n\nWhat I was doing when it happened:\n\n`);
  });
});
