// Every back-end command the page uses, one method each, with its argument keys, called through
// the desktop shell's bridge.
import type { AppSettings } from "./settings";
import { invokeCommand } from "./bridge";
import { openDialog, openWithSystem, saveDialog } from "./native";
import type {
  ActivityEntry,
  Cluster,
  CrashReport,
  NoteNode,
  PingResult,
  ProviderConfig,
  RecentSession,
  RunbookHit,
  Secret,
  Server,
  UpdateInfo,
  WorkspaceInfo,
  WorkspaceMember,
  WorkspaceOnboardingStatus,
  WorkspaceSummary,
} from "./types";

const backupFilter = "Tessak backup";
const orNull = (text: string | null | undefined) => (text ? text : null);

export function makeDesktopBridge() {
  const call = <T>(name: string, args?: Record<string, unknown>) => invokeCommand<T>(name, args);
  return {
    vaultExists: () => call<boolean>("vault_exists"),
    initVault: (master: string) => call<null>("init_vault", { master }),
    unlockVault: (master: string) => call<boolean>("unlock_vault", { master }),
    lockVault: () => call<null>("lock_vault"),
    openLocal: (sessionId: string, cols: number, rows: number) => call<null>("open_local", { sessionId, cols, rows }),
    sshConnect: (serverId: string, sessionId: string, cols: number, rows: number) =>
      call<null>("ssh_connect", { serverId, sessionId, cols, rows }),
    kubeOpen: (clusterId: string, sessionId: string, cols: number, rows: number) =>
      call<null>("kube_open", { clusterId, sessionId, cols, rows }),
    ptyWrite: (sessionId: string, data: string) => call<null>("pty_write", { sessionId, data }),
    ptyResize: (sessionId: string, cols: number, rows: number) => call<null>("pty_resize", { sessionId, cols, rows }),
    ptyClose: (sessionId: string) => call<null>("pty_close", { sessionId }),
    listServers: () => call<Server[]>("list_servers"),
    saveServer: (server: Server) => call<null>("save_server", { server }),
    deleteServer: (id: string) => call<null>("delete_server", { id }),
    sshDiscover: () => call<Server[]>("ssh_discover"),
    listClusters: () => call<Cluster[]>("list_clusters"),
    saveCluster: (cluster: Cluster) => call<null>("save_cluster", { cluster }),
    deleteCluster: (id: string) => call<null>("delete_cluster", { id }),
    listSecrets: () => call<Secret[]>("list_secrets"),
    saveSecret: (secret: Secret) => call<null>("save_secret", { secret }),
    deleteSecret: (id: string) => call<null>("delete_secret", { id }),
    listActivity: () => call<ActivityEntry[]>("list_activity"),
    listRecentSessions: () => call<RecentSession[]>("list_recent_sessions"),
    saveRecentSessions: (sessions: RecentSession[]) => call<null>("save_recent_sessions", { sessions }),
    getSettings: () => call<unknown>("get_settings"),
    saveSettings: (settings: AppSettings) => call<null>("save_settings", { settings }),
    relayValidateConfig: (url: string) => call<unknown>("relay_validate_config", { url }),
    notebookSyncStatus: () => call<unknown>("notebook_sync_status"),
    notebookSyncRun: (relayUrl: string, token: string) => call<unknown>("notebook_sync_run", { relayUrl, token }),
    workspaceInfo: (notesVaultPath?: string | null) =>
      call<WorkspaceInfo | null>("workspace_info", { notesVaultPath: orNull(notesVaultPath) }),
    workspaceList: () => call<WorkspaceSummary[]>("workspace_list"),
    workspaceOnboardingStatus: () => call<WorkspaceOnboardingStatus>("workspace_onboarding_status"),
    workspaceOnboardingCreate: (name: string, rootPath: string) =>
      call<WorkspaceInfo>("workspace_onboarding_create", { name, rootPath }),
    workspaceOnboardingOpen: (rootPath: string) => call<WorkspaceInfo>("workspace_onboarding_open", { rootPath }),
    workspaceOnboardingContinueLegacy: () => call<WorkspaceInfo>("workspace_onboarding_continue_legacy"),
    workspaceCreate: (name: string, rootPath: string) => call<WorkspaceInfo>("workspace_create", { name, rootPath }),
    workspaceCopyCurrent: (name: string, rootPath: string, notesVaultPath?: string | null) =>
      call<WorkspaceInfo>("workspace_copy_current", { name, rootPath, notesVaultPath: orNull(notesVaultPath) }),
    workspaceOpen: (rootPath: string) => call<WorkspaceInfo>("workspace_open", { rootPath }),
    workspaceSwitch: (workspaceId: string) => call<WorkspaceInfo>("workspace_switch", { workspaceId }),
    workspaceRemoveFromApp: (workspaceId: string, notesVaultPath?: string | null) =>
      call<WorkspaceInfo>("workspace_remove_from_app", { workspaceId, notesVaultPath: orNull(notesVaultPath) }),
    workspaceDeleteFolder: (workspaceId: string, expectedName: string, notesVaultPath?: string | null) =>
      call<WorkspaceInfo>("workspace_delete_folder", { workspaceId, expectedName, notesVaultPath: orNull(notesVaultPath) }),
    workspaceExportBackup: (destPath: string, password: string, notesVaultPath?: string | null) =>
      call<null>("workspace_export_backup", { destPath, password, notesVaultPath: orNull(notesVaultPath) }),
    workspaceImportBackup: (backupPath: string, rootPath: string, password: string) =>
      call<WorkspaceInfo>("workspace_import_backup", { backupPath, rootPath, password }),
    workspaceMembers: () => call<WorkspaceMember[]>("workspace_members"),
    workspaceAddMember: (displayName: string, email: string | null | undefined, role: string) =>
      call<WorkspaceMember[]>("workspace_add_member", { displayName, email: orNull(email), role }),
    workspaceUpdateMemberRole: (memberId: string, role: string) =>
      call<WorkspaceMember[]>("workspace_update_member_role", { memberId, role }),
    workspaceRemoveMember: (memberId: string) => call<WorkspaceMember[]>("workspace_remove_member", { memberId }),
    workspaceDeviceApprovals: () => call<unknown[]>("workspace_device_approvals"),
    workspaceRequestDeviceApproval: (request: unknown) => call<unknown>("workspace_request_device_approval", { request }),
    workspaceApproveDevice: (requestId: string) => call<unknown[]>("workspace_approve_device", { requestId }),
    workspaceRejectDevice: (requestId: string) => call<unknown[]>("workspace_reject_device", { requestId }),
    workspaceProtectKeys: (password: string) => call<number>("workspace_protect_keys", { password }),
    workspaceUnlockKeys: (password: string) => call<number>("workspace_unlock_keys", { password }),
    notesRoot: (custom?: string | null) => call<string>("notes_root", { custom: orNull(custom) }),
    notesTree: (root: string) => call<NoteNode[]>("notes_tree", { root }),
    notesRead: (root: string, path: string) => call<string>("notes_read", { root, path }),
    notesWrite: (root: string, path: string, content: string) => call<null>("notes_write", { root, path, content }),
    notesCreate: (root: string, parent: string, name: string) => call<string>("notes_create", { root, parent, name }),
    notesCreateFolder: (root: string, parent: string, name: string) =>
      call<string>("notes_create_folder", { root, parent, name }),
    notesRename: (root: string, path: string, newName: string) => call<string>("notes_rename", { root, path, newName }),
    notesDelete: (root: string, path: string) => call<null>("notes_delete", { root, path }),
    notesMove: (root: string, path: string, destDir?: string | null) =>
      call<string>("notes_move", { root, path, destDir: orNull(destDir) }),
    notesImport: (root: string, srcPath: string, destDir?: string | null) =>
      call<string>("notes_import", { root, srcPath, destDir: orNull(destDir) }),
    notesImportImage: (root: string, srcPath: string) => call<string>("notes_import_image", { root, srcPath }),
    notesSaveImage: (root: string, bytes: number[], ext: string) => call<string>("notes_save_image", { root, bytes, ext }),
    notesAssetDataUrl: (root: string, src: string) => call<string>("notes_asset_data_url", { root, src }),
    notesGraphsList: (root: string) => call<unknown[]>("notes_graphs_list", { root }),
    notesGraphRead: (root: string, id: string) => call<unknown>("notes_graph_read", { root, id }),
    notesGraphWrite: (root: string, id: string, content: unknown) => call<null>("notes_graph_write", { root, id, content }),
    notesGraphCreate: (root: string, name: string) => call<unknown>("notes_graph_create", { root, name }),
    notesGraphDelete: (root: string, id: string) => call<null>("notes_graph_delete", { root, id }),
    notesLinks: (root: string) => call<unknown[]>("notes_links", { root }),
    notebookChanges: (limit = 100) => call<unknown[]>("notebook_changes", { limit }),
    notebookSnapshot: (root: string) => call<unknown>("notebook_snapshot", { root }),
    runbooksSearch: (root: string, folder: string, query: string) =>
      call<RunbookHit[]>("runbooks_search", { root, folder, query }),
    runbooksRead: (root: string, id: string) => call<unknown>("runbooks_read", { root, id }),
    runbooksEntities: (root: string, id: string) => call<unknown>("runbooks_entities", { root, id }),
    runbooksRelated: (root: string, folder: string, id: string) => call<unknown[]>("runbooks_related", { root, folder, id }),
    runbooksSave: (root: string, id: string, content: string) => call<null>("runbooks_save", { root, id, content }),
    runbooksCreate: (root: string, folder: string, title: string) => call<string>("runbooks_create", { root, folder, title }),
    runbooksDelete: (root: string, id: string) => call<null>("runbooks_delete", { root, id }),
    runbooksShareToWorkspace: (root: string, id: string, targetWorkspaceId: string, folder: string) =>
      call<unknown>("runbooks_share_to_workspace", { root, id, targetWorkspaceId, folder }),
    runbooksComments: (root: string, id: string) => call<unknown>("runbooks_comments", { root, id }),
    runbooksCommentAdd: (
      root: string,
      id: string,
      anchorText: string,
      anchorLine: number | null,
      body: string,
      author: string,
      anchorPrefix: string | null = null,
      anchorSuffix: string | null = null,
    ) =>
      call<unknown>("runbooks_comment_add", { root, id, anchorText, anchorLine, anchorPrefix, anchorSuffix, body, author }),
    runbooksCommentReply: (root: string, id: string, threadId: string, body: string, author: string) =>
      call<unknown>("runbooks_comment_reply", { root, id, threadId, body, author }),
    runbooksCommentResolve: (root: string, id: string, threadId: string, resolved: boolean) =>
      call<unknown>("runbooks_comment_resolve", { root, id, threadId, resolved }),
    runbooksCommentDelete: (root: string, id: string, threadId: string) =>
      call<unknown>("runbooks_comment_delete", { root, id, threadId }),
    diagramsList: (root: string) => call<unknown[]>("notes_diagrams_list", { root }),
    diagramRead: (root: string, id: string) => call<unknown>("notes_diagram_read", { root, id }),
    diagramWrite: (root: string, id: string, content: unknown) => call<null>("notes_diagram_write", { root, id, content }),
    diagramCreate: (root: string, name: string) => call<unknown>("notes_diagram_create", { root, name }),
    diagramDelete: (root: string, id: string) => call<null>("notes_diagram_delete", { root, id }),
    providerModelsDiscover: (baseUrl: string, apiKey: string, secretId: string) =>
      call<unknown>("provider_models_discover", { baseUrl, apiKey, secretId }),
    docgenGenerate: (provider: ProviderConfig, secretId: string | null, transcript: unknown, stream: boolean) =>
      call<string>("docgen_generate", { provider, secretId, transcript, stream }),
    docgenRedactionPreview: (transcript: unknown) => call<unknown>("docgen_redaction_preview", { transcript }),
    docgenAnalyzeQuality: (markdown: string) => call<unknown>("docgen_analyze_quality", { markdown }),
    terminalAiAsk: (provider: ProviderConfig, secretId: string | null, request: unknown) =>
      call<string>("terminal_ai_ask", { provider, secretId, request }),
    terminalAiCancel: (requestId: string) => call<null>("terminal_ai_cancel", { requestId }),
    checkForUpdate: () => call<UpdateInfo | null>("check_for_update"),
    crashLastReport: () => call<CrashReport | null>("crash_last_report"),
    crashDismiss: () => call<null>("crash_dismiss"),
    kubeDiscover: () => call<Cluster[]>("kube_discover"),
    pingHost: (host: string, port: number) => call<PingResult | null>("ping_host", { host, port }),
    pickDirectory: (title: string) => openDialog({ title, directory: true }),
    pickFile: (title: string, extensions: string[]) =>
      openDialog({ title, filters: [{ name: backupFilter, extensions }] }),
    saveFile: (title: string, defaultPath: string, extensions: string[]) =>
      saveDialog({ title, defaultPath, filters: [{ name: backupFilter, extensions }] }),
    openPath: async (path: string) => {
      if (!path) return;
      await openWithSystem(path);
    },
  };
}

export type ApiBridge = ReturnType<typeof makeDesktopBridge>;
