// Records the page exchanges with the back end, in the back end's own camelCase shape.

export type Environment = "production" | "staging" | "development" | "other";
export type SessionKind = "local" | "ssh" | "kubernetes";

export interface Link {
  label: string;
  url: string;
}

export interface ServerGroup {
  id: string;
  name: string;
  environment: Environment;
}

export interface Server {
  id: string;
  name: string;
  environment: Environment;
  host: string;
  port: number;
  username: string;
  authType: "password" | "ssh_key";
  keyPath?: string | null;
  credentialSecretId?: string | null;
  description?: string | null;
  notes?: string | null;
  tags: string[];
  links?: Link[];
  linkedSecretIds?: string[];
  groupId?: string | null;
  lastUsedAt?: string | null;
  createdAt: string;
}

export interface Cluster {
  id: string;
  name: string;
  context: string;
  namespace: string;
  kubeconfigPath: string;
  distribution: string;
  autoDiscovered: boolean;
  notes?: string | null;
  tags: string[];
  links?: Link[];
  lastUsedAt?: string | null;
  createdAt: string;
}

export interface Secret {
  id: string;
  name: string;
  category: string;
  value: string;
  notes?: string | null;
  tags: string[];
  createdAt: string;
  updatedAt: string;
}

export interface ActivityEntry {
  id: string;
  kind: SessionKind | string;
  target: string;
  refId?: string | null;
  at: string;
}

export interface RecentSession {
  id: string;
  kind: SessionKind;
  title: string;
  refId?: string | null;
  closedAt: string;
}

export interface TerminalSession {
  id: string;
  kind: SessionKind;
  title: string;
  refId?: string;
  // "ended" once the session's process is gone: such a session is never shown as connected.
  status: "connecting" | "connected" | "ended";
  createdAt: string;
  lastActivityAt: string;
}

export interface HostCheck {
  state: "checking" | "online" | "offline" | "unknown";
  latencyMs?: number;
  checkedAt?: string;
}

export interface PingResult {
  online: boolean;
  latencyMs?: number;
}

export interface Toast {
  id: string;
  title: string;
  description?: string;
  variant: "default" | "success" | "error";
}

export type WorkspaceRole = "owner" | "admin" | "operator" | "reader" | "auditor";

export interface WorkspaceInfo {
  id: string;
  name: string;
  storageKind: string;
  statusLabel: string;
  rootPath: string;
  manifestPath: string;
  databasePath: string;
  notesPath: string;
  secretsEncrypted: boolean;
  syncManagedBy: string | null;
  currentUserRole: WorkspaceRole;
  currentUserMemberId: string;
  currentUserDisplayName: string;
  canManageMembers: boolean;
  currentKeyEpoch: number | null;
  deviceId: string;
  deviceFingerprint: string;
}

export interface WorkspaceOnboardingStatus {
  needsOnboarding: boolean;
  reason: "missing_workspace_root" | "first_run_workspace_choice" | null;
  suggestedName: string;
  suggestedRootPath: string;
  legacyRootPath: string;
}

export interface WorkspaceSummary {
  id: string;
  name: string;
  rootPath: string;
  active: boolean;
}

export interface WorkspaceMember {
  id: string;
  displayName: string;
  email: string | null;
  role: WorkspaceRole;
  status: string;
  addedAt: string;
  deviceId: string;
  signingPublicKey: string;
}

export interface UpdateInfo {
  currentVersion: string;
  latestVersion: string;
  updateAvailable: boolean;
  url: string;
}

export interface CrashReport {
  at: string;
  version: string;
  os: string;
  location: string;
  message: string;
}

export interface NoteNode {
  name: string;
  path: string;
  isDir: boolean;
  children?: NoteNode[];
}

export interface ProviderConfig {
  kind: string;
  model: string;
  baseUrl?: string;
}

export interface DocStep {
  command: string;
  output: string;
  timestamp?: string;
}

export interface RunbookHit {
  id: string;
  title: string;
  score: number;
  [key: string]: unknown;
}

export interface RelayCheck {
  reachable: boolean;
  compatible: boolean;
  protocol: string;
  version: string;
}

export interface NotebookSyncReport {
  state: string;
  pushedChanges: number;
  pushedObjects: number;
  pulledChanges: number;
  appliedNotes: number;
  conflicts: string[];
  message: string | null;
}

export interface QualityReport {
  score: number;
  warnings: string[];
  [key: string]: unknown;
}

export interface RedactionPreview {
  steps: DocStep[];
  redactions: { kind: string; count: number }[];
  redacted: boolean;
}
