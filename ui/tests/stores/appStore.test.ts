import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { ApiBridge } from "../../src/lib/api";
import { defaultSettings } from "../../src/lib/settings";
import type { Server, WorkspaceInfo } from "../../src/lib/types";
import { makeAppStore } from "../../src/stores/appStore";
import { useRecordingStore } from "../../src/stores/recordingStore";

type Call = [string, unknown[]];

// A bridge that records every call in order and answers from the given overrides; methods
// not given answer null.
function fakeApi(overrides: Partial<Record<keyof ApiBridge, (...args: any[]) => unknown>> = {}) {
  const calls: Call[] = [];
  const api = new Proxy({} as ApiBridge, {
    get(_target, name: string) {
      return (...args: unknown[]) => {
        calls.push([name, args]);
        const own = overrides[name as keyof ApiBridge];
        return Promise.resolve().then(() => (own ? own(...args) : null));
      };
    },
  });
  return { api, calls, names: () => calls.map(([name]) => name) };
}

const info = (id: string, name = id): WorkspaceInfo => ({
  id,
  name,
  storageKind: "local_folder",
  statusLabel: "Stored in your folder",
  rootPath: `/w/${id}`,
  manifestPath: "",
  databasePath: "",
  notesPath: "",
  secretsEncrypted: true,
  syncManagedBy: null,
  currentUserRole: "owner",
  currentUserMemberId: "m",
  currentUserDisplayName: "Me",
  canManageMembers: true,
  currentKeyEpoch: 1,
  deviceId: "d",
  deviceFingerprint: "f",
});

const server = (id: string, name = id): Server => ({
  id, name, environment: "production", host: "10.0.0.1", port: 22, username: "ops", authType: "ssh_key", tags: [], createdAt: "2026-01-01T00:00:00Z",
});

const hoursAgo = (h: number) => new Date(Date.now() - h * 3_600_000).toISOString();

beforeEach(() => useRecordingStore.getState().reset());
afterEach(() => vi.useRealTimers());

describe("hydrate", () => {
  const loads = {
    listServers: () => [server("s1")],
    listClusters: () => [],
    listSecrets: () => [],
    listActivity: () => [],
    listRecentSessions: () => [
      { id: "r1", kind: "ssh", title: "a", refId: "s1", closedAt: hoursAgo(1) },
      { id: "r2", kind: "ssh", title: "b", refId: "s2", closedAt: hoursAgo(25) },
    ],
    workspaceList: () => [],
    workspaceMembers: () => [],
  };

  it("keeps the defaults when nothing was saved and drops day-old recent sessions", async () => {
    const { api, names } = fakeApi({ ...loads, getSettings: () => null, workspaceInfo: () => info("w") });
    const store = makeAppStore({ api, inShell: true });
    await store.getState().hydrate();
    const state = store.getState();
    expect(state.settings).toBe(defaultSettings);
    expect(state.servers.map((s) => s.id)).toEqual(["s1"]);
    expect(state.recentSessions.map((r) => r.id)).toEqual(["r1"]);
    expect(state.workspaceInfo?.id).toBe("w");
    expect(names().slice(0, 8).sort()).toEqual(
      ["getSettings", "listActivity", "listClusters", "listRecentSessions", "listSecrets", "listServers", "workspaceList", "workspaceMembers"],
    );
  });

  it("merges stored settings and asks for the workspace with the merged notes path", async () => {
    const { api, calls } = fakeApi({ ...loads, getSettings: () => ({ notes: { vaultPath: "/notes" } }), workspaceInfo: () => info("w") });
    const store = makeAppStore({ api, inShell: true });
    await store.getState().hydrate();
    expect(store.getState().settings.notes.vaultPath).toBe("/notes");
    expect(calls.find(([name]) => name === "workspaceInfo")?.[1]).toEqual(["/notes"]);
  });

  it("stores nothing when one load fails", async () => {
    const { api } = fakeApi({ ...loads, listSecrets: () => Promise.reject("vault is locked") });
    const store = makeAppStore({ api, inShell: true });
    await store.getState().hydrate();
    expect(store.getState().servers).toEqual([]);
    expect(store.getState().toasts).toMatchObject([{ title: "Failed to load data", description: "vault is locked", variant: "error" }]);
  });

  it("moves a relay token kept in clear into the vault and out of the settings", async () => {
    const saved: unknown[] = [];
    const { api } = fakeApi({
      ...loads,
      getSettings: () => ({ sync: { host: "self_hosted", relayUrl: "http://127.0.0.1:9", relayToken: "tok-secret" } }),
      saveSecret: (secret: unknown) => saved.push(["secret", secret]),
      saveSettings: (settings: unknown) => saved.push(["settings", settings]),
    });
    const store = makeAppStore({ api, inShell: true });
    await store.getState().hydrate();
    expect(saved[0]).toMatchObject(["secret", { category: "token", value: "tok-secret" }]);
    expect(JSON.stringify(saved[1])).not.toContain("tok-secret");
    expect(store.getState().settings.sync).toEqual({ host: "self_hosted", relayUrl: "http://127.0.0.1:9" });
    await store.getState().updateSettings({ terminal: { fontSize: 14 } });
    expect(JSON.stringify(saved.at(-1))).not.toContain("tok-secret");
  });
});

describe("updateSettings", () => {
  it("sets the store at once, saves the whole object, and refreshes the workspace only after a saved notes change", async () => {
    const { api, calls } = fakeApi({ workspaceInfo: () => info("w2") });
    const store = makeAppStore({ api, inShell: true });
    const pending = store.getState().updateSettings({ terminal: { fontSize: 20 } });
    expect(store.getState().settings.terminal.fontSize).toBe(20);
    expect(await pending).toBe(true);
    expect(calls).toEqual([["saveSettings", [store.getState().settings]]]);
    await store.getState().updateSettings({ notes: { vaultPath: "/n" } });
    expect(calls.map(([name]) => name)).toEqual(["saveSettings", "saveSettings", "workspaceInfo"]);
    expect(store.getState().workspaceInfo?.id).toBe("w2");
  });

  it("reports a failed save and does not refresh", async () => {
    const { api, names } = fakeApi({ saveSettings: () => Promise.reject("database error: full") });
    const store = makeAppStore({ api, inShell: true });
    expect(await store.getState().updateSettings({ notes: { vaultPath: "/n" } })).toBe(false);
    expect(names()).toEqual(["saveSettings"]);
    expect(store.getState().settings.notes.vaultPath).toBe("/n");
    expect(store.getState().toasts[0]).toMatchObject({ title: "Save failed", description: "database error: full" });
  });
});

describe("workspace change", () => {
  it("runs command, vault check, recording discard, reset, lists and toast in order", async () => {
    const { api, names } = fakeApi({
      workspaceSwitch: () => info("b", "Beta"),
      vaultExists: () => true,
      workspaceList: () => [{ id: "b", name: "Beta", rootPath: "/w/b", active: true }],
      workspaceMembers: () => [],
    });
    const store = makeAppStore({ api, inShell: true });
    store.setState({ workspaceInfo: info("a"), hasUnlocked: true, locked: false, servers: [server("s")], paletteOpen: true });
    store.getState().openSession("ssh", "prod", "s");
    useRecordingStore.getState().start("x", "t", "local", "buffered");
    expect(await store.getState().switchWorkspace("b")).toBe(true);
    expect(names()).toEqual(["saveRecentSessions", "workspaceSwitch", "vaultExists", "workspaceList", "workspaceMembers"]);
    const state = store.getState();
    expect(state).toMatchObject({ vaultExists: true, locked: true, hasUnlocked: false, servers: [], paletteOpen: false, activeSessionId: "local-0" });
    expect(state.sessions.map((s) => s.id)).toEqual(["local-0"]);
    // The initial id comes back, so the list's generation tells the new tab from the old one.
    expect(state.sessionsGeneration).toBe(1);
    expect(state.workspaceInfo?.id).toBe("b");
    expect(useRecordingStore.getState().recording).toBe(false);
    expect(state.toasts.at(-1)).toMatchObject({ title: "Workspace switched", description: "Beta", variant: "success" });
  });

  it("sends nothing when switching to the active workspace", async () => {
    const { api, calls } = fakeApi();
    const store = makeAppStore({ api, inShell: true });
    store.setState({ workspaceInfo: info("a") });
    expect(await store.getState().switchWorkspace("a")).toBe(true);
    expect(calls).toEqual([]);
  });

  it("asks for the onboarding status together with the vault after onboarding", async () => {
    const status = { needsOnboarding: false, reason: null, suggestedName: "Personal", suggestedRootPath: "/h", legacyRootPath: "/d" };
    const { api } = fakeApi({ workspaceOnboardingCreate: () => info("n"), vaultExists: () => false, workspaceOnboardingStatus: () => status });
    const store = makeAppStore({ api, inShell: true });
    expect(await store.getState().completeWorkspaceOnboardingCreate("Personal", "/w/n")).toBe(true);
    expect(store.getState().workspaceOnboarding).toEqual(status);
    expect(store.getState().toasts.at(-1)).toMatchObject({ title: "Workspace selected", description: "/w/n" });
  });

  it("removing another workspace only replaces the info", async () => {
    const { api, names } = fakeApi({ workspaceRemoveFromApp: () => info("a"), workspaceList: () => [] });
    const store = makeAppStore({ api, inShell: true });
    store.setState({ workspaceInfo: info("a"), hasUnlocked: true });
    expect(await store.getState().removeWorkspaceFromApp("b")).toBe(true);
    expect(names()).toEqual(["workspaceRemoveFromApp", "workspaceList"]);
    expect(store.getState().hasUnlocked).toBe(true);
  });

  it("a failed command shows its toast and changes nothing", async () => {
    const { api } = fakeApi({ workspaceOpen: () => Promise.reject("invalid workspace path") });
    const store = makeAppStore({ api, inShell: true });
    store.setState({ hasUnlocked: true });
    expect(await store.getState().openWorkspace("/x")).toBe(false);
    expect(store.getState().hasUnlocked).toBe(true);
    expect(store.getState().sessionsGeneration).toBe(0);
    expect(store.getState().toasts[0]).toMatchObject({ title: "Could not open workspace", description: "invalid workspace path" });
  });
});

describe("vault", () => {
  it("unlock answers false for a wrong password and for a broken back end", async () => {
    for (const answer of [() => false, () => Promise.reject("database error")]) {
      const { api } = fakeApi({ unlockVault: answer });
      const store = makeAppStore({ api, inShell: true });
      expect(await store.getState().unlock("pass")).toBe(false);
      expect(store.getState()).toMatchObject({ locked: true, hasUnlocked: false });
    }
  });

  it("lock stops the recording and forgets the plaintext secrets", async () => {
    const { api } = fakeApi({ lockVault: () => Promise.reject("ignored") });
    const store = makeAppStore({ api, inShell: true });
    store.setState({
      locked: false,
      hasUnlocked: true,
      paletteOpen: true,
      secrets: [{ id: "x", name: "n", category: "password", value: "pw", tags: [], createdAt: "", updatedAt: "" }],
    });
    useRecordingStore.getState().start("s", "t", "local", "buffered");
    await store.getState().lock();
    expect(store.getState()).toMatchObject({ locked: true, hasUnlocked: true, secrets: [], paletteOpen: false });
    expect(useRecordingStore.getState().stopReason).toBe("vault_locked");
    store.getState().setPaletteOpen(true);
    expect(store.getState().paletteOpen).toBe(false);
  });
});

describe("inventory writes", () => {
  it("a refused delete comes back in place with an error toast", async () => {
    const { api } = fakeApi({ deleteServer: () => Promise.reject("workspace role Reader cannot edit inventory") });
    const store = makeAppStore({ api, inShell: true });
    store.setState({ servers: [server("a"), server("b"), server("c")] });
    const pending = store.getState().deleteServer("b");
    expect(store.getState().servers.map((s) => s.id)).toEqual(["a", "c"]);
    expect(await pending).toBe(false);
    expect(store.getState().servers.map((s) => s.id)).toEqual(["a", "b", "c"]);
    expect(store.getState().toasts[0]).toMatchObject({ variant: "error", description: "workspace role Reader cannot edit inventory" });
  });

  it("upserts report whether the save worked", async () => {
    const { api } = fakeApi({ saveServer: (s: Server) => (s.id === "bad" ? Promise.reject("database error") : null) });
    const store = makeAppStore({ api, inShell: true });
    expect(await store.getState().upsertServer(server("ok"))).toBe(true);
    expect(await store.getState().upsertServer(server("bad"))).toBe(false);
    expect(await store.getState().upsertServer({ ...server("ok"), name: "renamed" })).toBe(true);
    expect(store.getState().servers.map((s) => s.name)).toEqual(["renamed", "bad"]);
    expect(store.getState().toasts.map((t) => t.title)).toEqual(["Save failed"]);
  });
});

describe("sessions", () => {
  it("opens, connects 1200 ms after its process started, records activity and keeps recent entries unique", async () => {
    vi.useFakeTimers();
    const { api, calls } = fakeApi();
    const store = makeAppStore({ api, inShell: true });
    store.setState({
      recentSessions: [
        { id: "r1", kind: "ssh", title: "prod", refId: "s1", closedAt: hoursAgo(1) },
        { id: "r2", kind: "kubernetes", title: "k", refId: "s1", closedAt: hoursAgo(2) },
      ],
      activity: Array.from({ length: 30 }, (_, i) => ({ id: `a${i}`, kind: "ssh", target: "t", at: "" })),
    });
    const id = store.getState().openSession("ssh", "prod", "s1");
    expect(id).toMatch(/^sess-[0-9a-z]{1,8}$/);
    let state = store.getState();
    expect(state.activeSessionId).toBe(id);
    expect(state.sessions.at(-1)).toMatchObject({ status: "connecting", kind: "ssh", refId: "s1" });
    expect(state.recentSessions.map((r) => r.id)).toEqual(["r2"]);
    expect(state.activity).toHaveLength(30);
    expect(state.activity[0]).toMatchObject({ kind: "ssh", target: "prod" });
    expect(calls.at(-1)).toEqual(["saveRecentSessions", [state.recentSessions]]);
    // The page was slow to start the process: the wait counts from its start.
    vi.advanceTimersByTime(5000);
    expect(store.getState().sessions.at(-1)?.status).toBe("connecting");
    store.getState().sessionStarted(id);
    vi.advanceTimersByTime(1199);
    expect(store.getState().sessions.at(-1)?.status).toBe("connecting");
    vi.advanceTimersByTime(1);
    expect(store.getState().sessions.at(-1)?.status).toBe("connected");
    expect(store.getState().openSession("local", "Local terminal")).toMatch(/^sess-/);
    expect(store.getState().sessions.at(-1)?.status).toBe("connected");
    expect(store.getState().activity[0].target).toBe("prod");
  });

  it("an ended session is never connected, and ending is told once", async () => {
    vi.useFakeTimers();
    const { api } = fakeApi();
    const store = makeAppStore({ api, inShell: true });
    const early = store.getState().openSession("ssh", "gone", "s1");
    const later = store.getState().openSession("ssh", "prod", "s2");
    store.getState().sessionStarted(early);
    store.getState().sessionStarted(later);
    store.getState().endSession(early);
    vi.advanceTimersByTime(1200);
    const status = (id: string) => store.getState().sessions.find((s) => s.id === id)?.status;
    expect(status(early)).toBe("ended");
    expect(status(later)).toBe("connected");
    store.getState().endSession(later);
    store.getState().endSession("local-0");
    expect(store.getState().sessions.map((s) => s.status)).toEqual(["ended", "ended", "ended"]);
    const before = store.getState().sessions;
    store.getState().endSession(later);
    store.getState().endSession("nope");
    expect(store.getState().sessions).toBe(before);
  });

  it("a session that came up but failed its connecting step is never connected, and still ends", async () => {
    vi.useFakeTimers();
    const { api } = fakeApi();
    const store = makeAppStore({ api, inShell: true });
    const failed = store.getState().openSession("kubernetes", "gone", "c1");
    const ended = store.getState().openSession("kubernetes", "short", "c2");
    store.getState().endSession(ended);
    store.getState().sessionFailed(failed);
    store.getState().sessionFailed(ended);
    vi.advanceTimersByTime(5000);
    const status = (id: string) => store.getState().sessions.find((s) => s.id === id)?.status;
    expect(status(failed)).toBe("failed");
    expect(status(ended)).toBe("ended");
    store.getState().endSession(failed);
    expect(status(failed)).toBe("ended");
  });

  it("a connection reloads the servers' last use and the activity the back end wrote", async () => {
    const stamped = { ...server("s1"), lastUsedAt: "2026-03-01T10:00:00Z" };
    const { api, names } = fakeApi({
      listServers: () => [stamped, server("s3")],
      listActivity: () => [{ id: "b1", kind: "ssh", target: "s1", at: "2026-03-01T10:00:00Z" }],
    });
    const store = makeAppStore({ api, inShell: true });
    const edited = { ...server("s1"), notes: "kept while its save is under way" };
    store.setState({ servers: [edited, server("s2")], activity: [] });
    await store.getState().reloadConnectionRecords();
    const state = store.getState();
    expect(state.servers).toEqual([{ ...edited, lastUsedAt: "2026-03-01T10:00:00Z" }, server("s2")]);
    expect(state.activity.map((entry) => entry.id)).toEqual(["b1"]);
    expect(names()).toEqual(["listServers", "listActivity"]);

    const outside = fakeApi();
    await makeAppStore({ api: outside.api, inShell: false }).getState().reloadConnectionRecords();
    expect(outside.names()).toEqual([]);
  });

  it("closing records remote tabs in front and activates the last remaining tab", () => {
    const { api } = fakeApi();
    const store = makeAppStore({ api, inShell: true });
    const ssh = store.getState().openSession("ssh", "prod", "s1");
    const local = store.getState().openSession("local", "Local 2");
    store.getState().setActiveSession(ssh);
    useRecordingStore.getState().start(ssh, "t", "ssh", "buffered");
    store.getState().closeSession(ssh);
    let state = store.getState();
    expect(state.activeSessionId).toBe(local);
    expect(state.recentSessions[0]).toMatchObject({ kind: "ssh", title: "prod", refId: "s1" });
    expect(useRecordingStore.getState().stopReason).toBe("tab_closed");
    store.getState().closeSession(local);
    store.getState().closeSession("local-0");
    state = store.getState();
    expect(state.activeSessionId).toBeNull();
    expect(state.recentSessions).toHaveLength(1);
    expect(store.getState().restoreSession("nope")).toBeNull();
    const restored = store.getState().restoreSession(state.recentSessions[0].id)!;
    expect(store.getState().sessions.find((s) => s.id === restored)).toMatchObject({ kind: "ssh", refId: "s1" });
    expect(store.getState().recentSessions).toEqual([]);
  });

  it("prunes old or unreadable entries and saves only on change", () => {
    vi.useFakeTimers({ now: new Date("2026-06-02T12:00:00.000Z") });
    const { api, names } = fakeApi();
    const store = makeAppStore({ api, inShell: true });
    store.setState({ recentSessions: [{ id: "a", kind: "ssh", title: "a", closedAt: hoursAgo(1) }] });
    store.getState().pruneRecentSessions();
    expect(names()).toEqual([]);
    store.setState({
      recentSessions: [
        { id: "a", kind: "ssh", title: "a", closedAt: hoursAgo(1) },
        { id: "b", kind: "ssh", title: "b", closedAt: hoursAgo(24.01) },
        { id: "c", kind: "ssh", title: "c", closedAt: "yesterday-ish" },
        // Exactly a day old stays; a millisecond more goes.
        { id: "d", kind: "ssh", title: "d", closedAt: "2026-06-01T12:00:00.000Z" },
        { id: "e", kind: "ssh", title: "e", closedAt: "2026-06-01T11:59:59.999Z" },
      ],
    });
    store.getState().pruneRecentSessions();
    expect(store.getState().recentSessions.map((r) => r.id)).toEqual(["a", "d"]);
    expect(names()).toEqual(["saveRecentSessions"]);
  });

  it("clearing with closeRemote keeps only local tabs", () => {
    const { api } = fakeApi();
    const store = makeAppStore({ api, inShell: true });
    store.getState().openSession("ssh", "a", "1");
    store.getState().openSession("kubernetes", "k", "2");
    store.setState({ recentSessions: [{ id: "r", kind: "ssh", title: "x", closedAt: hoursAgo(1) }] });
    store.getState().clearRecentSessions(true);
    expect(store.getState()).toMatchObject({ recentSessions: [], activeSessionId: "local-0" });
    expect(store.getState().sessions.map((s) => s.kind)).toEqual(["local"]);
  });
});

describe("checkHost", () => {
  it("sends one probe per endpoint in flight and maps the answers", async () => {
    let release!: (value: unknown) => void;
    const answers: unknown[] = [new Promise((done) => (release = done)), null, Promise.reject("boom")];
    const { api, names } = fakeApi({ pingHost: () => answers.shift() });
    const store = makeAppStore({ api, inShell: true });
    const first = store.getState().checkHost("h", 22);
    await store.getState().checkHost("h", 22);
    expect(store.getState().hostStatus["h:22"].state).toBe("checking");
    release({ online: true, latencyMs: 12 });
    await first;
    expect(names()).toEqual(["pingHost"]);
    expect(store.getState().hostStatus["h:22"]).toMatchObject({ state: "online", latencyMs: 12 });
    await store.getState().checkHost("h", 22);
    expect(store.getState().hostStatus["h:22"]).toMatchObject({ state: "unknown" });
    expect(store.getState().hostStatus["h:22"].latencyMs).toBeUndefined();
    await store.getState().checkHost("h", 22);
    expect(store.getState().hostStatus["h:22"].state).toBe("offline");
  });
});

describe("discovery", () => {
  it("imports only hosts whose names are new, ignoring case", async () => {
    const { api } = fakeApi({ sshDiscover: () => [server("disc-a", "PROD"), server("disc-b", "stage")] });
    const store = makeAppStore({ api, inShell: true });
    store.setState({ servers: [server("s", "prod")] });
    await store.getState().discoverServers();
    const names = store.getState().servers.map((s) => s.name);
    expect(names).toEqual(["prod", "stage"]);
    expect(store.getState().servers[1].id).toMatch(/^srv-/);
    expect(store.getState().toasts.at(-1)?.title).toBe("Imported 1 host(s) from ~/.ssh/config");
    await store.getState().discoverServers();
    expect(store.getState().toasts.at(-1)?.title).toBe("No new hosts found in ~/.ssh/config");
  });

  it("skips known contexts and says so outside the shell", async () => {
    const cluster = { id: "disc-x", name: "x", context: "ctx", namespace: "default", kubeconfigPath: "", distribution: "kubernetes", autoDiscovered: true, tags: [], createdAt: "" };
    const { api } = fakeApi({ kubeDiscover: () => [cluster] });
    const store = makeAppStore({ api, inShell: true });
    await store.getState().discoverClusters();
    expect(store.getState().clusters[0].id).toMatch(/^cl-/);
    expect(store.getState().toasts.at(-1)?.title).toBe("Discovered 1 cluster(s)");
    await store.getState().discoverClusters();
    expect(store.getState().toasts.at(-1)?.title).toBe("No new clusters found");
    const outside = makeAppStore({ api: fakeApi({ kubeDiscover: () => [] }).api, inShell: false });
    await outside.getState().discoverClusters();
    await outside.getState().discoverServers();
    expect(outside.getState().toasts.map((t) => t.title)).toEqual(["Discovery runs in the desktop app", "Discovery runs in the desktop app"]);
  });
});

describe("toasts", () => {
  it("live 3200 ms", () => {
    vi.useFakeTimers();
    const store = makeAppStore({ api: fakeApi().api, inShell: true });
    store.getState().toast({ title: "Hi" });
    expect(store.getState().toasts).toMatchObject([{ title: "Hi", variant: "default" }]);
    vi.advanceTimersByTime(3199);
    expect(store.getState().toasts).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(store.getState().toasts).toHaveLength(0);
  });
});
