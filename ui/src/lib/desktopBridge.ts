// Every back-end command the page uses, one method each, with its argument keys, called through
// the desktop shell's bridge.
import type { AppSettings } from "./settings";
import { invokeCommand } from "./bridge";
import type { CommandArgs, CommandName, CommandResults } from "./commandTypes";
import { openDialog, openWithSystem, saveDialog } from "./native";
import type {
  Cluster,
  NewDeviceApprovalRequest,
  NoteNode,
  PingResult,
  ProviderConfig,
  RecentSession,
  RunbookHit,
  Secret,
  Server,
  TerminalAiRequest,
  TranscriptInput,
  UpdateInfo,
  WorkspaceInfo,
} from "./types";

// A command without a required key may be called without an argument object.
type ArgsOf<K extends CommandName> = Record<string, never> extends CommandArgs[K] ? [args?: CommandArgs[K]] : [args: CommandArgs[K]];

const backupFilter = "Tessak backup";
const orNull = (text: string | null | undefined) => (text ? text : null);
// A key the table reads as text, for which the page may hold null: the back end refuses the
// call then, as it always has.
const textOrNull = (text: string | null) => text as string;

export function makeDesktopBridge() {
  // The name picks the argument keys and the answer type from the command table.
  const call = <K extends CommandName>(name: K, ...args: ArgsOf<K>) => invokeCommand<CommandResults[K]>(name, args[0]);
  return {
    vaultExists: () => call("vault_exists"),
    initVault: (master: string) => call("init_vault", { master }),
    unlockVault: (master: string) => call("unlock_vault", { master }),
    lockVault: () => call("lock_vault"),
    openLocal: (sessionId: string, cols: number, rows: number) => call("open_local", { sessionId, cols, rows }),
    sshConnect: (serverId: string, sessionId: string, cols: number, rows: number) =>
      call("ssh_connect", { serverId, sessionId, cols, rows }),
    kubeOpen: (clusterId: string, sessionId: string, cols: number, rows: number) =>
      call("kube_open", { clusterId, sessionId, cols, rows }),
    ptyWrite: (sessionId: string, data: string) => call("pty_write", { sessionId, data }),
    ptyResize: (sessionId: string, cols: number, rows: number) => call("pty_resize", { sessionId, cols, rows }),
    ptyClose: (sessionId: string) => call("pty_close", { sessionId }),
    listServers: () => call("list_servers"),
    saveServer: (server: Server) => call("save_server", { server }),
    deleteServer: (id: string) => call("delete_server", { id }),
    sshDiscover: () => call("ssh_discover"),
    listClusters: () => call("list_clusters"),
    saveCluster: (cluster: Cluster) => call("save_cluster", { cluster }),
    deleteCluster: (id: string) => call("delete_cluster", { id }),
    listSecrets: () => call("list_secrets"),
    saveSecret: (secret: Secret) => call("save_secret", { secret }),
    deleteSecret: (id: string) => call("delete_secret", { id }),
    listActivity: () => call("list_activity"),
    listRecentSessions: () => call("list_recent_sessions"),
    saveRecentSessions: (sessions: RecentSession[]) => call("save_recent_sessions", { sessions }),
    getSettings: () => call("get_settings"),
    saveSettings: (settings: AppSettings) => call("save_settings", { settings }),
    relayValidateConfig: (url: string) => call("relay_validate_config", { url }),
    notebookSyncStatus: () => call("notebook_sync_status"),
    notebookSyncRun: (relayUrl: string, token: string) => call("notebook_sync_run", { relayUrl, token }),
    // The preview answers null where the back end answers a record.
    workspaceInfo: (notesFolderPath?: string | null): Promise<WorkspaceInfo | null> =>
      call("workspace_info", { notesVaultPath: orNull(notesFolderPath) }),
    workspaceList: () => call("workspace_list"),
    workspaceOnboardingStatus: () => call("workspace_onboarding_status"),
    workspaceOnboardingCreate: (name: string, rootPath: string) =>
      call("workspace_onboarding_create", { name, rootPath }),
    workspaceOnboardingOpen: (rootPath: string) => call("workspace_onboarding_open", { rootPath }),
    workspaceOnboardingContinueLegacy: () => call("workspace_onboarding_continue_legacy"),
    workspaceCreate: (name: string, rootPath: string) => call("workspace_create", { name, rootPath }),
    workspaceCopyCurrent: (name: string, rootPath: string, notesFolderPath?: string | null) =>
      call("workspace_copy_current", { name, rootPath, notesVaultPath: orNull(notesFolderPath) }),
    workspaceOpen: (rootPath: string) => call("workspace_open", { rootPath }),
    workspaceSwitch: (workspaceId: string) => call("workspace_switch", { workspaceId }),
    workspaceRemoveFromApp: (workspaceId: string, notesFolderPath?: string | null) =>
      call("workspace_remove_from_app", { workspaceId, notesVaultPath: orNull(notesFolderPath) }),
    workspaceDeleteFolder: (workspaceId: string, expectedName: string, notesFolderPath?: string | null) =>
      call("workspace_delete_folder", { workspaceId, expectedName, notesVaultPath: orNull(notesFolderPath) }),
    workspaceExportBackup: (destPath: string, password: string, notesFolderPath?: string | null) =>
      call("workspace_export_backup", { destPath, password, notesVaultPath: orNull(notesFolderPath) }),
    workspaceImportBackup: (backupPath: string, rootPath: string, password: string) =>
      call("workspace_import_backup", { backupPath, rootPath, password }),
    workspaceMembers: () => call("workspace_members"),
    workspaceAddMember: (displayName: string, email: string | null | undefined, role: string) =>
      call("workspace_add_member", { displayName, email: orNull(email), role }),
    workspaceUpdateMemberRole: (memberId: string, role: string) =>
      call("workspace_update_member_role", { memberId, role }),
    workspaceRemoveMember: (memberId: string) => call("workspace_remove_member", { memberId }),
    workspaceDeviceApprovals: () => call("workspace_device_approvals"),
    workspaceRequestDeviceApproval: (request: NewDeviceApprovalRequest) => call("workspace_request_device_approval", { request }),
    workspaceApproveDevice: (requestId: string) => call("workspace_approve_device", { requestId }),
    workspaceRejectDevice: (requestId: string) => call("workspace_reject_device", { requestId }),
    workspaceProtectKeys: (password: string) => call("workspace_protect_keys", { password }),
    workspaceUnlockKeys: (password: string) => call("workspace_unlock_keys", { password }),
    notesRoot: (custom?: string | null) => call("notes_root", { custom: orNull(custom) }),
    notesTree: (root: string) => call("notes_tree", { root }) as Promise<NoteNode[]>,
    notesRead: (root: string, path: string) => call("notes_read", { root, path }),
    notesWrite: (root: string, path: string, content: string) => call("notes_write", { root, path, content }),
    notesCreate: (root: string, parent: string, name: string) => call("notes_create", { root, parent, name }),
    notesCreateFolder: (root: string, parent: string, name: string) =>
      call("notes_create_folder", { root, parent, name }),
    notesRename: (root: string, path: string, newName: string) => call("notes_rename", { root, path, newName }),
    notesDelete: (root: string, path: string) => call("notes_delete", { root, path }),
    notesMove: (root: string, path: string, destDir?: string | null) =>
      call("notes_move", { root, path, destDir: textOrNull(orNull(destDir)) }),
    notesImport: (root: string, srcPath: string, destDir?: string | null) =>
      call("notes_import", { root, srcPath, destDir: orNull(destDir) }),
    notesImportImage: (root: string, srcPath: string) => call("notes_import_image", { root, srcPath }),
    notesSaveImage: (root: string, bytes: number[], ext: string) => call("notes_save_image", { root, bytes, ext }),
    notesAssetDataUrl: (root: string, src: string) => call("notes_asset_data_url", { root, src }),
    notesGraphsList: (root: string) => call("notes_graphs_list", { root }),
    notesGraphRead: (root: string, id: string) => call("notes_graph_read", { root, id }),
    notesGraphWrite: (root: string, id: string, content: string) => call("notes_graph_write", { root, id, content }),
    notesGraphCreate: (root: string, name: string) => call("notes_graph_create", { root, name }),
    notesGraphDelete: (root: string, id: string) => call("notes_graph_delete", { root, id }),
    notesLinks: (root: string) => call("notes_links", { root }),
    notebookChanges: (limit = 100) => call("notebook_changes", { limit }),
    notebookSnapshot: (root: string) => call("notebook_snapshot", { root }),
    runbooksSearch: (root: string, folder: string, query: string) =>
      call("runbooks_search", { root, folder, query }) as Promise<RunbookHit[]>,
    runbooksRead: (root: string, id: string) => call("runbooks_read", { root, id }),
    runbooksEntities: (root: string, id: string) => call("runbooks_entities", { root, id }),
    runbooksRelated: (root: string, folder: string, id: string) => call("runbooks_related", { root, folder, id }),
    runbooksSave: (root: string, id: string, content: string) => call("runbooks_save", { root, id, content }),
    runbooksCreate: (root: string, folder: string, title: string) => call("runbooks_create", { root, folder, title }),
    runbooksDelete: (root: string, id: string) => call("runbooks_delete", { root, id }),
    runbooksShareToWorkspace: (root: string, id: string, targetWorkspaceId: string, folder: string) =>
      call("runbooks_share_to_workspace", { root, id, targetWorkspaceId, folder }),
    runbooksComments: (root: string, id: string) => call("runbooks_comments", { root, id }),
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
      call("runbooks_comment_add", { root, id, anchorText, anchorLine, anchorPrefix, anchorSuffix, body, author }),
    runbooksCommentReply: (root: string, id: string, threadId: string, body: string, author: string) =>
      call("runbooks_comment_reply", { root, id, threadId, body, author }),
    runbooksCommentResolve: (root: string, id: string, threadId: string, resolved: boolean) =>
      call("runbooks_comment_resolve", { root, id, threadId, resolved }),
    runbooksCommentDelete: (root: string, id: string, threadId: string) =>
      call("runbooks_comment_delete", { root, id, threadId }),
    diagramsList: (root: string) => call("notes_diagrams_list", { root }),
    diagramRead: (root: string, id: string) => call("notes_diagram_read", { root, id }),
    diagramWrite: (root: string, id: string, content: string) => call("notes_diagram_write", { root, id, content }),
    diagramCreate: (root: string, name: string) => call("notes_diagram_create", { root, name }),
    diagramDelete: (root: string, id: string) => call("notes_diagram_delete", { root, id }),
    providerModelsDiscover: (baseUrl: string, apiKey: string, secretId: string) =>
      call("provider_models_discover", { baseUrl, apiKey, secretId }),
    docgenGenerate: (provider: ProviderConfig, secretId: string, transcript: TranscriptInput, stream: boolean) =>
      call("docgen_generate", { provider, secretId, transcript, stream }),
    docgenRedactionPreview: (transcript: TranscriptInput) => call("docgen_redaction_preview", { transcript }),
    docgenAnalyzeQuality: (markdown: string) => call("docgen_analyze_quality", { markdown }),
    terminalAiAsk: (provider: ProviderConfig, secretId: string, request: TerminalAiRequest) =>
      call("terminal_ai_ask", { provider, secretId, request }),
    terminalAiCancel: (requestId: string) => call("terminal_ai_cancel", { requestId }),
    checkForUpdate: (): Promise<UpdateInfo | null> => call("check_for_update"),
    crashLastReport: () => call("crash_last_report"),
    crashDismiss: () => call("crash_dismiss"),
    kubeDiscover: () => call("kube_discover"),
    pingHost: (host: string, port: number): Promise<PingResult | null> => call("ping_host", { host, port }),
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
