// Records the page exchanges with the back end, in the back end's own camelCase shape.
import type { ProviderKind } from "./settings";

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
  // "failed" when its program runs but its connecting step did not succeed (a cluster whose
  // context could not be switched).
  status: "connecting" | "connected" | "failed" | "ended";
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

export interface DeviceApprovalRequest {
  format: string;
  id: string;
  memberId: string;
  deviceId: string;
  deviceName: string;
  fingerprint: string;
  signingPublicKey: string;
  encryptionPublicKey: string;
  requestedRole: WorkspaceRole;
  inviteSource: string;
  requestedAt: string;
  status: string;
}

export interface NewDeviceApprovalRequest {
  memberId: string;
  deviceId: string;
  deviceName: string;
  signingPublicKey: string;
  encryptionPublicKey: string;
  requestedRole: WorkspaceRole;
  inviteSource: string;
}

export interface UpdateInfo {
  currentVersion: string;
  latestVersion: string;
  updateAvailable: boolean;
  url: string;
  // Only when the check could not be made (the service unreachable or its answer unreadable): why.
  checkError?: string;
}

// The answer of opening a cluster whose shell runs but whose context kubectl could not switch to.
export interface KubeContextFailure {
  contextError: string;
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

// A note or folder of the notes tree, as the back end lists it.
export interface NoteEntry {
  name: string;
  path: string;
  isDir: boolean;
  children: NoteEntry[];
  modified: string | null;
}

export interface DocumentSummary {
  id: string;
  name: string;
  modified: string | null;
}

export interface NoteLink {
  source: string;
  target: string;
}

export interface ProviderConfig {
  kind: string;
  model: string;
  baseUrl?: string;
}

export interface ModelDiscovery {
  // The back end names one of the page's provider kinds, by the listing address's host.
  provider: ProviderKind;
  models: string[];
}

export interface TerminalAiMessage {
  role: string;
  content: string;
}

export interface MemoryIncident {
  title: string;
  date?: string | null;
  excerpt: string;
}

export interface TerminalAiRequest {
  sessionTitle: string;
  sessionKind: string;
  prompt: string;
  responseLength?: string;
  history?: TerminalAiMessage[];
  requestId?: string | null;
  memory?: MemoryIncident[];
}

export interface DocStep {
  command: string;
  output: string;
  timestamp?: string;
}

export interface RunbookHit {
  id: string;
  relPath: string;
  title: string;
  date: string | null;
  tags: string[];
  score: number;
  snippet: string;
  solution: string;
}

export interface RunbookDocument {
  id: string;
  relPath: string;
  title: string;
  date: string | null;
  tags: string[];
  content: string;
}

export interface RunbookEntity {
  kind: string;
  value: string;
}

export interface RelatedRunbook {
  id: string;
  relPath: string;
  title: string;
  date: string | null;
  score: number;
  shared: RunbookEntity[];
}

export interface RunbookCommentMessage {
  id: string;
  author: string;
  body: string;
  createdAt: string;
}

export interface RunbookCommentThread {
  id: string;
  runbookId: string;
  anchorText: string;
  anchorLine: number | null;
  anchorPrefix: string | null;
  anchorSuffix: string | null;
  resolved: boolean;
  createdAt: string;
  updatedAt: string;
  messages: RunbookCommentMessage[];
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
  presentSections: string[];
  missingSections: string[];
  warnings: string[];
  commandCount: number;
  explainedCommandRatio: number;
  possibleSecretLeak: boolean;
}

export interface TranscriptInput {
  title: string;
  kind: string;
  steps: DocStep[];
  redact?: boolean;
  language?: string | null;
  size?: string;
}

export interface RedactionPreview {
  steps: DocStep[];
  redactions: { kind: string; count: number }[];
  redacted: boolean;
}

export interface NotebookChange {
  format: string;
  changeId: string;
  workspaceId: string;
  deviceId: string;
  authorMemberId: string;
  parentHeads: string[];
  kind: string;
  path: string;
  objectId: string | null;
  contentHash: string | null;
  createdAt: string;
}

export interface NotebookSyncStatus {
  lastSyncedAt: string | null;
  pushMarker: string | null;
  pullMarker: string | null;
  pendingLocalChanges: number;
  pendingPulledChanges: number;
}

export interface NotebookSnapshotResult {
  scanned: number;
  added: number;
  unchanged: number;
}

export interface NotebookIndexResult {
  entries: number;
  heads: number;
  changesReplayed: number;
}

// How a note written as another device would have written it landed.
export interface IncomingNoteResult {
  action: string;
  conflictCopyPath: string | null;
}
