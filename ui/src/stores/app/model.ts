// The shape of the page's main store: its state, the actions of each slice, and where the
// state starts. Every slice and the composed store read their types from here, so no slice
// depends on another.
import type { ApiBridge } from "../../lib/api";
import { defaultSettings, type AppSettings, type SettingsPartial } from "../../lib/settings";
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
} from "../../lib/types";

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

// The vault's lock and what an unlock loads.
export interface VaultActions {
  bootstrap(): Promise<void>;
  unlock(password: string): Promise<boolean>;
  initVault(password: string): Promise<boolean>;
  lock(): Promise<void>;
  hydrate(): Promise<void>;
}

// The current workspace, the known ones, and its members.
export interface WorkspaceActions {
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
}

// Servers, clusters, secrets and the reachability of hosts.
export interface InventoryActions {
  upsertServer(server: Server): Promise<boolean>;
  upsertCluster(cluster: Cluster): Promise<boolean>;
  upsertSecret(secret: Secret): Promise<void>;
  deleteServer(id: string): Promise<boolean>;
  deleteCluster(id: string): Promise<boolean>;
  deleteSecret(id: string): Promise<boolean>;
  discoverServers(): Promise<void>;
  discoverClusters(): Promise<void>;
  checkHost(host: string, port: number): Promise<void>;
}

export interface SettingsActions {
  updateSettings(partial: SettingsPartial): Promise<boolean>;
}

// Open terminal sessions and the recently closed ones.
export interface SessionActions {
  openSession(kind: SessionKind, title: string, refId?: string): string;
  closeSession(id: string): void;
  // The session's process has started: it is shown connected once it has stayed up a moment.
  sessionStarted(id: string): void;
  sessionFailed(id: string): void;
  endSession(id: string): void;
  reloadConnectionRecords(): Promise<void>;
  setActiveSession(id: string): void;
  restoreSession(recentId: string): string | null;
  pruneRecentSessions(): void;
  clearRecentSessions(closeRemote?: boolean): void;
}

// The palette, the changelog dialog and toasts.
export interface NoticeActions {
  setPaletteOpen(open: boolean): void;
  setWhatsNewOpen(open: boolean): void;
  toast(toast: Omit<Toast, "id" | "variant"> & { variant?: Toast["variant"] }): void;
  dismissToast(id: string): void;
}

export interface AppActions extends VaultActions, WorkspaceActions, InventoryActions, SettingsActions, SessionActions, NoticeActions {}

export type AppStore = AppState & AppActions;

export interface AppStoreOptions {
  api: ApiBridge;
  inShell: boolean;
}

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

export function workspaceResetState(previousGeneration: number): Partial<AppState> {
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

