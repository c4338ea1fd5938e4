// The page's main store: vault and workspace state, inventory, settings, open and recent
// terminal sessions, palette and toasts. Views read and change state only through it and the
// bridge. makeAppStore takes the bridge, so the actions can be exercised against a fake one.
import { create } from "zustand";

import { apiBridge, type ApiBridge } from "../lib/api";
import { isDesktopShell } from "../lib/bridge";
import { errorText } from "../lib/describeError";
import { applySettingsPartial, defaultSettings, mergeSettings, type AppSettings, type SettingsPartial } from "../lib/settings";
import type {
  ActivityEntry,
  Cluster,
  HostCheck,
  RecentSession,
  Secret,
  Server,
  ServerGroup,
  SessionKind,
  TerminalSession,
  Toast,
  WorkspaceInfo,
  WorkspaceMember,
  WorkspaceOnboardingStatus,
  WorkspaceSummary,
} from "../lib/types";
import { shortId } from "../lib/utils";
import { useRecordingStore } from "./recordingStore";

export const toastLifetimeMs = 3200;
export const recentSessionLifetimeMs = 86_400_000;
export const maxActivity = 30;

// The relay's bearer token lives in the vault under this id, never in the settings object.
export const relayTokenSecretId = "sync-relay-token";

export const fixedGroups: ServerGroup[] = [
  { id: "g-prod", name: "Production", environment: "production" },
  { id: "g-stage", name: "Staging", environment: "staging" },
  { id: "g-dev", name: "Development", environment: "development" },
];

export interface AppState {
  vaultExists: boolean;
  locked: boolean;
  hasUnlocked: boolean;
  booting: boolean;
  workspaceInfo: WorkspaceInfo | null;
  workspaceOnboarding: WorkspaceOnboardingStatus | null;
  workspaces: WorkspaceSummary[];
  workspaceMembers: WorkspaceMember[];
  groups: ServerGroup[];
  servers: Server[];
  clusters: Cluster[];
  secrets: Secret[];
  activity: ActivityEntry[];
  settings: AppSettings;
  hostStatus: Record<string, HostCheck>;
  sessions: TerminalSession[];
  activeSessionId: string | null;
  // Counts the times the session list started over. The initial tab's id comes back with every
  // workspace change while its shell is gone, so views key the panes by this as well as the id.
  sessionsGeneration: number;
  recentSessions: RecentSession[];
  paletteOpen: boolean;
  whatsNewOpen: boolean;
  toasts: Toast[];
}

export interface AppActions {
  bootstrap(): Promise<void>;
  unlock(password: string): Promise<boolean>;
  initVault(password: string): Promise<boolean>;
  lock(): Promise<void>;
  hydrate(): Promise<void>;
  refreshWorkspaceInfo(): Promise<void>;
  refreshWorkspaces(): Promise<void>;
  refreshWorkspaceMembers(): Promise<void>;
  completeWorkspaceOnboardingCreate(name: string, rootPath: string): Promise<boolean>;
  completeWorkspaceOnboardingOpen(rootPath: string): Promise<boolean>;
  completeWorkspaceOnboardingLegacy(): Promise<boolean>;
  createWorkspace(name: string, rootPath: string): Promise<boolean>;
  copyCurrentWorkspace(name: string, rootPath: string): Promise<boolean>;
  openWorkspace(rootPath: string): Promise<boolean>;
  switchWorkspace(id: string): Promise<boolean>;
  importWorkspaceBackup(backupPath: string, rootPath: string, password: string): Promise<boolean>;
  removeWorkspaceFromApp(id: string): Promise<boolean>;
  deleteWorkspaceFolder(id: string, expectedName: string): Promise<boolean>;
  exportWorkspaceBackup(destPath: string, password: string): Promise<boolean>;
  addWorkspaceMember(displayName: string, email: string, role: string): Promise<void>;
  updateWorkspaceMemberRole(memberId: string, role: string): Promise<boolean>;
  removeWorkspaceMember(memberId: string): Promise<boolean>;
  upsertServer(server: Server): Promise<boolean>;
  upsertCluster(cluster: Cluster): Promise<boolean>;
  upsertSecret(secret: Secret): Promise<void>;
  deleteServer(id: string): Promise<boolean>;
  deleteCluster(id: string): Promise<boolean>;
  deleteSecret(id: string): Promise<boolean>;
  discoverServers(): Promise<void>;
  discoverClusters(): Promise<void>;
  checkHost(host: string, port: number): Promise<void>;
  updateSettings(partial: SettingsPartial): Promise<boolean>;
  openSession(kind: SessionKind, title: string, refId?: string): string;
  closeSession(id: string): void;
  endSession(id: string): void;
  reloadConnectionRecords(): Promise<void>;
  setActiveSession(id: string): void;
  restoreSession(recentId: string): string | null;
  pruneRecentSessions(): void;
  clearRecentSessions(closeRemote?: boolean): void;
  setPaletteOpen(open: boolean): void;
  setWhatsNewOpen(open: boolean): void;
  toast(toast: Omit<Toast, "id" | "variant"> & { variant?: Toast["variant"] }): void;
  dismissToast(id: string): void;
}

export type AppStore = AppState & AppActions;

export function initialLocalSession(): TerminalSession {
  const now = new Date().toISOString();
  return { id: "local-0", kind: "local", title: "Local", status: "connected", createdAt: now, lastActivityAt: now };
}

// Entries closed more than a day ago go, and so do entries whose time cannot be read.
export function pruneRecent(list: RecentSession[], now: number = Date.now()): RecentSession[] {
  return list.filter((entry) => {
    const closed = Date.parse(entry.closedAt);
    return !Number.isNaN(closed) && now - closed <= recentSessionLifetimeMs;
  });
}

function workspaceResetState(previousGeneration: number): Partial<AppState> {
  return {
    locked: true,
    hasUnlocked: false,
    servers: [],
    clusters: [],
    secrets: [],
    activity: [],
    recentSessions: [],
    workspaceMembers: [],
    settings: defaultSettings,
    sessions: [initialLocalSession()],
    activeSessionId: "local-0",
    sessionsGeneration: previousGeneration + 1,
    paletteOpen: false,
  };
}

export const initialAppState = (): AppState => ({
  vaultExists: false,
  locked: true,
  hasUnlocked: false,
  booting: true,
  workspaceInfo: null,
  workspaceOnboarding: null,
  workspaces: [],
  workspaceMembers: [],
  groups: fixedGroups,
  servers: [],
  clusters: [],
  secrets: [],
  activity: [],
  settings: defaultSettings,
  hostStatus: {},
  sessions: [initialLocalSession()],
  activeSessionId: "local-0",
  sessionsGeneration: 0,
  recentSessions: [],
  paletteOpen: false,
  whatsNewOpen: false,
  toasts: [],
});

export interface AppStoreOptions {
  api: ApiBridge;
  inShell: boolean;
}

export function makeAppStore({ api, inShell }: AppStoreOptions) {
  return create<AppStore>()((set, get) => {
    const fail = (title: string, error: unknown) => get().toast({ title, description: errorText(error), variant: "error" });
    const succeed = (title: string, description?: string, variant: Toast["variant"] = "success") =>
      get().toast({ title, description, variant });

    const saveRecent = (list: RecentSession[]) => {
      if (!inShell) return;
      api.saveRecentSessions(list).catch(() => {});
    };

    // Steps 2 to 4 of a workspace change: the new workspace's vault state, the recording of the
    // old one discarded, and every per-workspace list back to its start.
    const enterWorkspace = async (info: WorkspaceInfo, withOnboarding: boolean) => {
      const [vaultExists, onboarding] = await Promise.all([
        api.vaultExists(),
        withOnboarding ? api.workspaceOnboardingStatus() : Promise.resolve(undefined),
      ]);
      useRecordingStore.getState().discardRecording();
      set({
        ...workspaceResetState(get().sessionsGeneration),
        workspaceInfo: info,
        vaultExists,
        ...(withOnboarding ? { workspaceOnboarding: onboarding ?? null } : {}),
      });
    };

    const changeWorkspace = async (
      command: () => Promise<WorkspaceInfo>,
      success: (info: WorkspaceInfo) => [string, string | undefined, Toast["variant"]?],
      failure: string,
      withOnboarding = false,
    ): Promise<boolean> => {
      try {
        const info = await command();
        await enterWorkspace(info, withOnboarding);
        await get().refreshWorkspaces();
        await get().refreshWorkspaceMembers();
        const [title, description, variant] = success(info);
        succeed(title, description, variant);
        return true;
      } catch (error) {
        fail(failure, error);
        return false;
      }
    };

    const removeActiveOr = async (
      id: string,
      command: () => Promise<WorkspaceInfo>,
      success: string,
      failure: string,
    ): Promise<boolean> => {
      try {
        const wasActive = get().workspaceInfo?.id === id;
        const info = await command();
        if (wasActive) {
          await enterWorkspace(info, false);
          await get().refreshWorkspaceMembers();
        } else {
          set({ workspaceInfo: info });
        }
        await get().refreshWorkspaces();
        succeed(success);
        return true;
      } catch (error) {
        fail(failure, error);
        return false;
      }
    };

    // A token saved in clear by an older build moves into the vault; the settings then drop it,
    // and are saved at once so the clear copy leaves the database too.
    const moveLegacyRelayToken = async (settings: AppSettings): Promise<AppSettings> => {
      const sync = settings.sync as AppSettings["sync"] & { relayToken?: unknown };
      if (!("relayToken" in sync)) return settings;
      const { relayToken, ...rest } = sync;
      const cleaned = { ...settings, sync: rest } as AppSettings;
      if (typeof relayToken !== "string" || relayToken === "") return cleaned;
      const now = new Date().toISOString();
      try {
        await api.saveSecret({
          id: relayTokenSecretId,
          name: "Relay token",
          category: "token",
          value: relayToken,
          notes: "",
          tags: ["sync"],
          createdAt: now,
          updatedAt: now,
        });
        await api.saveSettings(cleaned);
        return cleaned;
      } catch {
        // Kept until a later unlock can move it; losing the token would break sync.
        return settings;
      }
    };

    const upsertInto = <T extends { id: string }>(list: T[], entry: T) =>
      list.some((item) => item.id === entry.id)
        ? list.map((item) => (item.id === entry.id ? entry : item))
        : [...list, entry];

    // Removed at once for a quick list; a refused delete puts the entry back where it was,
    // so a failure never looks like success.
    const removeWithRollback = async <K extends "servers" | "clusters" | "secrets">(
      key: K,
      id: string,
      command: (id: string) => Promise<unknown>,
    ): Promise<boolean> => {
      const list = get()[key] as { id: string }[];
      const index = list.findIndex((item) => item.id === id);
      if (index === -1) return true;
      const entry = list[index];
      set({ [key]: list.filter((item) => item.id !== id) } as Partial<AppState>);
      if (!inShell) return true;
      try {
        await command(id);
        return true;
      } catch (error) {
        fail("Delete failed", error);
        const now = get()[key] as { id: string }[];
        if (!now.some((item) => item.id === id)) {
          const restored = [...now];
          restored.splice(Math.min(index, restored.length), 0, entry);
          set({ [key]: restored } as Partial<AppState>);
        }
        return false;
      }
    };

    return {
      ...initialAppState(),

      bootstrap: async () => {
        try {
          const [vaultExists, workspaceOnboarding] = await Promise.all([api.vaultExists(), api.workspaceOnboardingStatus()]);
          set({ vaultExists, workspaceOnboarding, booting: false });
        } catch {
          set({ booting: false });
        }
      },

      unlock: async (password) => {
        let answer = false;
        try {
          answer = await api.unlockVault(password);
        } catch {
          return false;
        }
        if (answer) {
          set({ locked: false, hasUnlocked: true });
          await get().hydrate();
        }
        return answer;
      },

      initVault: async (password) => {
        try {
          await api.initVault(password);
        } catch (error) {
          fail("Could not create vault", error);
          return false;
        }
        set({ vaultExists: true, locked: false, hasUnlocked: true });
        await get().hydrate();
        return true;
      },

      lock: async () => {
        const recording = useRecordingStore.getState();
        if (recording.recording) recording.stop("vault_locked");
        try {
          await api.lockVault();
        } catch {
          // the overlay still covers the page; the next unlock checks the password anyway
        }
        // Plain secret values stay in the page only while the vault is open.
        set({ locked: true, secrets: [], paletteOpen: false });
      },

      hydrate: async () => {
        if (!inShell) {
          const [info, members] = await Promise.all([api.workspaceInfo(""), api.workspaceMembers()]);
          set({ workspaceInfo: info, workspaceMembers: members ?? [] });
          return;
        }
        try {
          const [servers, clusters, secrets, activity, stored, recent, workspaces, members] = await Promise.all([
            api.listServers(),
            api.listClusters(),
            api.listSecrets(),
            api.listActivity(),
            api.getSettings(),
            api.listRecentSessions(),
            api.workspaceList(),
            api.workspaceMembers(),
          ]);
          let settings = stored && typeof stored === "object" ? mergeSettings(get().settings, stored) : get().settings;
          const info = await api.workspaceInfo(settings.notes.vaultPath);
          settings = await moveLegacyRelayToken(settings);
          const previous = get();
          set({
            servers: servers ?? previous.servers,
            clusters: clusters ?? previous.clusters,
            secrets: secrets ?? previous.secrets,
            activity: activity ?? previous.activity,
            settings,
            workspaceInfo: info ?? previous.workspaceInfo,
            workspaces: workspaces ?? previous.workspaces,
            workspaceMembers: members ?? previous.workspaceMembers,
            recentSessions: recent ? pruneRecent(recent) : previous.recentSessions,
          });
        } catch (error) {
          fail("Failed to load data", error);
        }
      },

      refreshWorkspaceInfo: async () => {
        try {
          const info = await api.workspaceInfo(get().settings.notes.vaultPath);
          if (info) set({ workspaceInfo: info });
        } catch (error) {
          fail("Workspace info unavailable", error);
        }
      },

      refreshWorkspaces: async () => {
        try {
          set({ workspaces: (await api.workspaceList()) ?? [] });
        } catch (error) {
          fail("Workspace list unavailable", error);
        }
      },

      refreshWorkspaceMembers: async () => {
        try {
          set({ workspaceMembers: (await api.workspaceMembers()) ?? [] });
        } catch (error) {
          fail("Workspace members unavailable", error);
        }
      },

      completeWorkspaceOnboardingCreate: (name, rootPath) =>
        changeWorkspace(
          () => api.workspaceOnboardingCreate(name, rootPath),
          (info) => ["Workspace selected", info.rootPath],
          "Could not create workspace",
          true,
        ),
      completeWorkspaceOnboardingOpen: (rootPath) =>
        changeWorkspace(
          () => api.workspaceOnboardingOpen(rootPath),
          (info) => ["Workspace opened", info.rootPath],
          "Could not open workspace",
          true,
        ),
      completeWorkspaceOnboardingLegacy: () =>
        changeWorkspace(
          () => api.workspaceOnboardingContinueLegacy(),
          () => ["Using local app-data workspace", undefined, "default"],
          "Could not continue",
          true,
        ),
      createWorkspace: (name, rootPath) =>
        changeWorkspace(
          () => api.workspaceCreate(name, rootPath),
          (info) => ["Workspace created", info.rootPath],
          "Could not create workspace",
        ),
      copyCurrentWorkspace: (name, rootPath) =>
        changeWorkspace(
          () => api.workspaceCopyCurrent(name, rootPath, get().settings.notes.vaultPath),
          (info) => ["Workspace copied", info.rootPath],
          "Could not copy workspace",
        ),
      openWorkspace: (rootPath) =>
        changeWorkspace(
          () => api.workspaceOpen(rootPath),
          (info) => ["Workspace opened", info.rootPath],
          "Could not open workspace",
        ),
      switchWorkspace: async (id) => {
        if (get().workspaceInfo?.id === id) return true;
        return changeWorkspace(
          () => api.workspaceSwitch(id),
          (info) => ["Workspace switched", info.name],
          "Could not switch workspace",
        );
      },
      importWorkspaceBackup: (backupPath, rootPath, password) =>
        changeWorkspace(
          () => api.workspaceImportBackup(backupPath, rootPath, password),
          (info) => ["Workspace backup restored", info.rootPath],
          "Could not restore backup",
        ),

      removeWorkspaceFromApp: (id) =>
        removeActiveOr(
          id,
          () => api.workspaceRemoveFromApp(id, get().settings.notes.vaultPath),
          "Workspace removed from app",
          "Could not remove workspace",
        ),
      deleteWorkspaceFolder: (id, expectedName) =>
        removeActiveOr(
          id,
          () => api.workspaceDeleteFolder(id, expectedName, get().settings.notes.vaultPath),
          "Workspace folder deleted",
          "Could not delete workspace folder",
        ),

      exportWorkspaceBackup: async (destPath, password) => {
        try {
          await api.workspaceExportBackup(destPath, password, get().settings.notes.vaultPath);
          succeed("Workspace backup exported", destPath);
          return true;
        } catch (error) {
          fail("Could not export backup", error);
          return false;
        }
      },

      addWorkspaceMember: async (displayName, email, role) => {
        try {
          set({ workspaceMembers: await api.workspaceAddMember(displayName, email, role) });
          succeed("Member added");
        } catch (error) {
          fail("Could not add member", error);
          throw error;
        }
      },
      updateWorkspaceMemberRole: async (memberId, role) => {
        try {
          set({ workspaceMembers: await api.workspaceUpdateMemberRole(memberId, role) });
          succeed("Role updated");
          return true;
        } catch (error) {
          fail("Could not update role", error);
          return false;
        }
      },
      removeWorkspaceMember: async (memberId) => {
        try {
          set({ workspaceMembers: await api.workspaceRemoveMember(memberId) });
          succeed("Member removed");
          return true;
        } catch (error) {
          fail("Could not remove member", error);
          return false;
        }
      },

      upsertServer: async (server) => {
        set({ servers: upsertInto(get().servers, server) });
        if (!inShell) return true;
        try {
          await api.saveServer(server);
          return true;
        } catch (error) {
          fail("Save failed", error);
          return false;
        }
      },
      upsertCluster: async (cluster) => {
        set({ clusters: upsertInto(get().clusters, cluster) });
        if (!inShell) return true;
        try {
          await api.saveCluster(cluster);
          return true;
        } catch (error) {
          fail("Save failed", error);
          return false;
        }
      },
      upsertSecret: async (secret) => {
        set({ secrets: upsertInto(get().secrets, secret) });
        if (!inShell) return;
        try {
          await api.saveSecret(secret);
        } catch (error) {
          fail("Save failed", error);
          throw error;
        }
      },
      deleteServer: (id) => removeWithRollback("servers", id, api.deleteServer),
      deleteCluster: (id) => removeWithRollback("clusters", id, api.deleteCluster),
      deleteSecret: (id) => removeWithRollback("secrets", id, api.deleteSecret),

      discoverServers: async () => {
        if (!inShell) {
          succeed("Discovery runs in the desktop app", undefined, "default");
          return;
        }
        try {
          const found = (await api.sshDiscover()) ?? [];
          const known = new Set(get().servers.map((server) => server.name.toLowerCase()));
          const fresh = found.filter((server) => !known.has(server.name.toLowerCase()));
          if (fresh.length === 0) {
            succeed("No new hosts found in ~/.ssh/config", undefined, "default");
            return;
          }
          for (const server of fresh) await get().upsertServer({ ...server, id: `srv-${shortId()}` });
          succeed(`Imported ${fresh.length} host(s) from ~/.ssh/config`);
        } catch (error) {
          fail("SSH config discovery failed", error);
        }
      },

      discoverClusters: async () => {
        try {
          const found = (await api.kubeDiscover()) ?? [];
          if (!inShell) {
            succeed("Discovery runs in the desktop app", undefined, "default");
            return;
          }
          const known = new Set(get().clusters.map((cluster) => cluster.context));
          const fresh = found.filter((cluster) => !known.has(cluster.context));
          if (fresh.length === 0) {
            succeed("No new clusters found", undefined, "default");
            return;
          }
          for (const cluster of fresh) await get().upsertCluster({ ...cluster, id: `cl-${shortId()}` });
          succeed(`Discovered ${fresh.length} cluster(s)`);
        } catch (error) {
          fail("Discovery failed", error);
        }
      },

      checkHost: async (host, port) => {
        const key = `${host}:${port}`;
        const previous = get().hostStatus[key];
        if (previous?.state === "checking") return;
        const put = (check: HostCheck) => set({ hostStatus: { ...get().hostStatus, [key]: check } });
        put({ ...previous, state: "checking" });
        try {
          const answer = await api.pingHost(host, port);
          const checkedAt = new Date().toISOString();
          if (!answer) put({ state: "unknown", checkedAt });
          else put({ state: answer.online ? "online" : "offline", latencyMs: answer.latencyMs, checkedAt });
        } catch {
          put({ state: "offline", checkedAt: new Date().toISOString() });
        }
      },

      updateSettings: async (partial) => {
        const settings = applySettingsPartial(get().settings, partial);
        set({ settings });
        if (!inShell) return true;
        try {
          await api.saveSettings(settings);
        } catch (error) {
          fail("Save failed", error);
          return false;
        }
        if ("notes" in partial) await get().refreshWorkspaceInfo();
        return true;
      },

      openSession: (kind, title, refId) => {
        const id = `sess-${shortId()}`;
        const now = new Date().toISOString();
        const session: TerminalSession = {
          id,
          kind,
          title,
          ...(refId !== undefined ? { refId } : {}),
          status: kind === "local" ? "connected" : "connecting",
          createdAt: now,
          lastActivityAt: now,
        };
        const state = get();
        const recentSessions = pruneRecent(
          state.recentSessions.filter((entry) => !(entry.kind === kind && entry.refId === refId)),
        );
        const activity =
          kind === "local"
            ? state.activity
            : [{ id: shortId(), kind, target: title, at: now }, ...state.activity].slice(0, maxActivity);
        set({ sessions: [...state.sessions, session], activeSessionId: id, recentSessions, activity });
        saveRecent(recentSessions);
        if (kind !== "local") {
          // A session that ended in the meantime stays ended.
          setTimeout(
            () =>
              set({
                sessions: get().sessions.map((entry) =>
                  entry.id === id && entry.status === "connecting" ? { ...entry, status: "connected" } : entry,
                ),
              }),
            inShell ? 1200 : 900,
          );
        }
        return id;
      },

      closeSession: (id) => {
        useRecordingStore.getState().stopRecordingFor(id, "tab_closed");
        const state = get();
        const closing = state.sessions.find((session) => session.id === id);
        const sessions = state.sessions.filter((session) => session.id !== id);
        const activeSessionId =
          state.activeSessionId === id ? (sessions[sessions.length - 1]?.id ?? null) : state.activeSessionId;
        let recentSessions = state.recentSessions;
        if (closing && closing.kind !== "local") {
          recentSessions = pruneRecent([
            {
              id: shortId(),
              kind: closing.kind,
              title: closing.title,
              refId: closing.refId,
              closedAt: new Date().toISOString(),
            },
            ...recentSessions.filter((entry) => !(entry.kind === closing.kind && entry.refId === closing.refId)),
          ]);
        }
        set({ sessions, activeSessionId, recentSessions });
        saveRecent(recentSessions);
      },

      endSession: (id) => {
        if (!get().sessions.some((session) => session.id === id && session.status !== "ended")) return;
        set({ sessions: get().sessions.map((session) => (session.id === id ? { ...session, status: "ended" } : session)) });
      },

      // Opening a remote session stamps the server's last use and adds an activity row in the
      // back end: both are read again, so that the views show the connection at once.
      reloadConnectionRecords: async () => {
        if (!inShell) return;
        try {
          const [servers, activity] = await Promise.all([api.listServers(), api.listActivity()]);
          const lastUsed = new Map((servers ?? []).map((server) => [server.id, server.lastUsedAt ?? null]));
          set({
            servers: get().servers.map((server) =>
              lastUsed.has(server.id) ? { ...server, lastUsedAt: lastUsed.get(server.id) } : server,
            ),
            activity: activity ?? get().activity,
          });
        } catch {
          // the next unlock reads them again
        }
      },

      setActiveSession: (id) => {
        const now = new Date().toISOString();
        set({
          activeSessionId: id,
          sessions: get().sessions.map((session) => (session.id === id ? { ...session, lastActivityAt: now } : session)),
        });
      },

      restoreSession: (recentId) => {
        const entry = get().recentSessions.find((recent) => recent.id === recentId);
        if (!entry) return null;
        return get().openSession(entry.kind, entry.title, entry.refId ?? undefined);
      },

      pruneRecentSessions: () => {
        const current = get().recentSessions;
        const kept = pruneRecent(current);
        if (kept.length === current.length) return;
        set({ recentSessions: kept });
        saveRecent(kept);
      },

      clearRecentSessions: (closeRemote = false) => {
        const state = get();
        if (state.recentSessions.length === 0 && !closeRemote) return;
        const update: Partial<AppState> = { recentSessions: [] };
        if (closeRemote) {
          const sessions = state.sessions.filter((session) => session.kind === "local");
          const active = sessions.find((session) => session.id === state.activeSessionId);
          update.sessions = sessions;
          update.activeSessionId = active ? active.id : (sessions[sessions.length - 1]?.id ?? null);
        }
        set(update);
        saveRecent([]);
      },

      setPaletteOpen: (open) => {
        // While locked there is nothing to search and no secret may be copied.
        if (open && get().locked) return;
        set({ paletteOpen: open });
      },
      setWhatsNewOpen: (open) => set({ whatsNewOpen: open }),

      toast: (toast) => {
        const id = shortId();
        set({ toasts: [...get().toasts, { variant: "default", ...toast, id }] });
        setTimeout(() => get().dismissToast(id), toastLifetimeMs);
      },
      dismissToast: (id) => set({ toasts: get().toasts.filter((toast) => toast.id !== id) }),
    };
  });
}

export const useAppStore = makeAppStore({ api: apiBridge, inShell: isDesktopShell });
