/*
 * Declares the constant table of every command the page may call, and the types its rows are made
 * of. Each row gives a name, whether it runs synchronously or as a task, its argument keys and
 * kinds in reading order, whether it takes state, its role gate and a description of its answer.
 * The builder functions in command_rows keep each row to one short line. find_command finds a row
 * at run time, and row_named finds one while the program compiles, so a misspelt name stops the
 * build.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

namespace tessak {

// Sync rows run on the thread that dispatches the call; Async rows run as tasks on the runtime, on
// a worker or on a thread of their own, as the registry's launch for that name says.
enum class CommandMode { Sync, Async };

// What JSON value each argument key takes. In the table, U16 carries terminal columns and rows and
// a port, and OptionalU64 carries a limit and an anchor line number.
enum class ArgKind {
  Text,
  OptionalText,
  U16,
  Bool,
  OptionalU64,
  Role,
  Bytes,
  Record,      // one record, of the C++ type its type name stands for (RecordTypeOf)
  RecordList,  // a list of records of one type
  AnyJson,     // any JSON value, null included; only a missing key fails
};

// Only these kinds let the key be missing; AnyJson takes null but not a missing key.
constexpr bool may_be_absent(ArgKind kind) { return kind == ArgKind::OptionalText || kind == ArgKind::OptionalU64; }

// One argument of a row: its key in the call's JSON object, its kind, and, for Record and
// RecordList, the type name of the records; record_type stays empty for the other kinds. The
// fields are set by position, so the builders below reach secret and path by filling every field
// before them.
struct ArgSpec {
  std::string_view key;
  ArgKind kind = ArgKind::Text;
  std::string_view record_type = {};
  // Passwords, keys, tokens and terminal input: a refusal names the value's kind, never the
  // value.
  bool secret = false;
  // A file-system path or a name that becomes part of one: a NUL in it would cut the path
  // short, so that the path checked is not the path used.
  bool path = false;
};

// The arguments of one row, held in the row itself so that the whole table is constant data
// that the compiler reads when it checks a handler against its row.
class ArgList {
 public:
  // Eight is exactly what the longest row needs: runbooks_comment_add reads root, id, anchorText,
  // anchorLine, anchorPrefix, anchorSuffix, body and author.
  static constexpr std::size_t kMost = 8;

  constexpr ArgList() = default;
  // kTable is a constant, so a throw reached while it is built is no constant expression: a row
  // with nine arguments fails to compile instead of losing its ninth.
  constexpr ArgList(std::initializer_list<ArgSpec> args) : size_(args.size()) {
    if (args.size() > kMost) throw "a table row takes at most eight arguments";
    std::copy(args.begin(), args.end(), items_.begin());
  }

  constexpr std::size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  // Precondition: index below size(). The slots from size() up to seven hold default ArgSpecs with
  // an empty key.
  constexpr const ArgSpec& operator[](std::size_t index) const { return items_[index]; }
  // begin and end stop at size_, so a range-for over a row never sees the default slots behind its
  // arguments.
  constexpr const ArgSpec* begin() const { return items_.data(); }
  constexpr const ArgSpec* end() const { return items_.data() + size_; }

 private:
  // A fixed array rather than a growing container, so that a row stays constant data with no
  // storage of its own to allocate.
  std::array<ArgSpec, kMost> items_{};
  std::size_t size_ = 0;
};

// The role check a command passes before it changes or lists anything. The action texts are
// the words of the refusal "workspace role {} cannot {}".
enum class CommandGate {
  // No role check: the registry lets the call through without asking the gate check.
  None,
  OpenTerminalSessions,
  EditNotebook,
  EditInventory,
  UseSecrets,
  ReadAuditActivity,
  ManageMembers,
};

// Returns the action words of a gate's refusal; None gives an empty text, since that gate never
// refuses.
std::string_view gate_action(CommandGate gate);

// Rows are written as aggregates in field order: name, mode, arguments, takes_state, gate, then
// the result description.
struct CommandSpec {
  std::string_view name;
  CommandMode mode;
  ArgList args;  // in the order they are read
  bool takes_state;
  // Checked after the arguments are read and before the body runs, so a malformed call is refused
  // for its arguments first.
  CommandGate gate;
  // What it answers: null, text, boolean, integer, or a record by the name its description
  // carries, as "X", "X or null" or "list of X"; the interface's answer types are made from it.
  std::string_view result;
};

namespace command_rows {

using enum CommandMode;
using enum ArgKind;
using G = CommandGate;

// Named values for takes_state, so that a row reads kState or kNoState instead of a bare true or
// false.
inline constexpr bool kState = true;
inline constexpr bool kNoState = false;

// Each builder fills ArgSpec by position: key, kind, record_type, secret, path. For example,
// secret_text("password") gives a Text key with secret set and path clear.
constexpr ArgSpec text(std::string_view key) { return {key, Text}; }
constexpr ArgSpec opt_text(std::string_view key) { return {key, OptionalText}; }
constexpr ArgSpec secret_text(std::string_view key) { return {key, Text, {}, true}; }
// path, opt_path and name set the same path flag; only the kind differs, OptionalText for
// opt_path, so its key may be missing.
constexpr ArgSpec path(std::string_view key) { return {key, Text, {}, false, true}; }
constexpr ArgSpec opt_path(std::string_view key) { return {key, OptionalText, {}, false, true}; }
// A name that becomes part of a path (a new note, a document id) is refused like a path.
constexpr ArgSpec name(std::string_view key) { return {key, Text, {}, false, true}; }
constexpr ArgSpec u16(std::string_view key) { return {key, U16}; }
constexpr ArgSpec boolean(std::string_view key) { return {key, Bool}; }
// notebook_changes uses it for an optional limit, and runbooks_comment_add for an optional anchor
// line.
constexpr ArgSpec opt_u64(std::string_view key) { return {key, OptionalU64}; }
constexpr ArgSpec role(std::string_view key) { return {key, Role}; }
constexpr ArgSpec bytes(std::string_view key) { return {key, Bytes}; }
// The type name is the record's name as the answers also use it: save_server reads one "Server",
// and list_servers answers "list of Server".
constexpr ArgSpec record(std::string_view key, std::string_view type) { return {key, Record, type}; }
constexpr ArgSpec record_list(std::string_view key, std::string_view type) { return {key, RecordList, type}; }
// Only save_settings uses it, for a settings value that may be any JSON, null included.
constexpr ArgSpec any_json(std::string_view key) { return {key, AnyJson}; }

// Rows are grouped by family. Every notes, runbook and snapshot command takes the notes folder as
// its root path argument, and those that change the folder are gated by EditNotebook. Because the
// table is inline constexpr, the eight-argument limit and every row_named lookup are checked while
// the program builds.
inline constexpr CommandSpec kTable[] = {
    // Application core
    {"check_for_update", Async, {}, kNoState, G::None, "UpdateInfo"},
    {"now_iso", Sync, {}, kNoState, G::None, "text"},
    {"crash_last_report", Sync, {}, kNoState, G::None, "CrashReport or null"},
    {"crash_dismiss", Sync, {}, kNoState, G::None, "null"},

    // Workspaces, team and keys
    {"workspace_info", Sync, {opt_path("notesVaultPath")}, kNoState, G::None, "WorkspaceInfo"},
    {"workspace_list", Sync, {}, kNoState, G::None, "list of WorkspaceSummary"},
    {"workspace_onboarding_status", Sync, {}, kNoState, G::None, "WorkspaceOnboardingStatus"},
    {"workspace_onboarding_create", Sync, {text("name"), path("rootPath")}, kState, G::None, "WorkspaceInfo"},
    {"workspace_onboarding_open", Sync, {path("rootPath")}, kState, G::None, "WorkspaceInfo"},
    {"workspace_onboarding_continue_legacy", Sync, {}, kState, G::None, "WorkspaceInfo"},
    {"workspace_create", Sync, {text("name"), path("rootPath")}, kState, G::None, "WorkspaceInfo"},
    {"workspace_open", Sync, {path("rootPath")}, kState, G::None, "WorkspaceInfo"},
    {"workspace_switch", Sync, {text("workspaceId")}, kState, G::None, "WorkspaceInfo"},
    {"workspace_remove_from_app", Sync, {text("workspaceId"), opt_path("notesVaultPath")}, kState, G::None,
     "WorkspaceInfo"},
    {"workspace_delete_folder", Sync, {text("workspaceId"), text("expectedName"), opt_path("notesVaultPath")},
     kState, G::None, "WorkspaceInfo"},
    {"workspace_members", Sync, {}, kNoState, G::None, "list of WorkspaceMember"},
    {"workspace_add_member", Sync, {text("displayName"), opt_text("email"), role("role")}, kNoState,
     G::ManageMembers, "list of WorkspaceMember"},
    {"workspace_update_member_role", Sync, {text("memberId"), role("role")}, kNoState, G::ManageMembers,
     "list of WorkspaceMember"},
    {"workspace_remove_member", Sync, {text("memberId")}, kNoState, G::ManageMembers, "list of WorkspaceMember"},
    {"workspace_device_approvals", Sync, {}, kNoState, G::ManageMembers, "list of DeviceApprovalRequest"},
    {"workspace_request_device_approval", Sync, {record("request", "NewDeviceApprovalRequest")}, kNoState,
     G::None, "DeviceApprovalRequest"},
    {"workspace_approve_device", Sync, {text("requestId")}, kNoState, G::ManageMembers,
     "list of DeviceApprovalRequest"},
    {"workspace_reject_device", Sync, {text("requestId")}, kNoState, G::ManageMembers,
     "list of DeviceApprovalRequest"},
    {"workspace_protect_keys", Sync, {secret_text("password")}, kNoState, G::None, "integer"},
    {"workspace_unlock_keys", Sync, {secret_text("password")}, kNoState, G::None, "integer"},
    {"workspace_export_backup", Sync, {path("destPath"), secret_text("password"), opt_path("notesVaultPath")}, kState,
     G::None, "null"},
    {"workspace_import_backup", Sync, {path("backupPath"), path("rootPath"), secret_text("password")}, kState, G::None,
     "WorkspaceInfo"},
    {"workspace_copy_current", Sync, {text("name"), path("rootPath"), opt_path("notesVaultPath")}, kState,
     G::None, "WorkspaceInfo"},

    // Inventory, vault and terminal sessions
    {"init_vault", Sync, {secret_text("master")}, kState, G::None, "null"},
    {"unlock_vault", Sync, {secret_text("master")}, kState, G::None, "boolean"},
    {"lock_vault", Sync, {}, kState, G::None, "null"},
    {"vault_exists", Sync, {}, kState, G::None, "boolean"},
    {"list_secrets", Sync, {}, kState, G::UseSecrets, "list of Secret"},
    {"save_secret", Sync, {record("secret", "Secret")}, kState, G::UseSecrets, "null"},
    {"delete_secret", Sync, {text("id")}, kState, G::UseSecrets, "null"},
    {"list_servers", Sync, {}, kState, G::None, "list of Server"},
    {"save_server", Sync, {record("server", "Server")}, kState, G::EditInventory, "null"},
    {"delete_server", Sync, {text("id")}, kState, G::EditInventory, "null"},
    {"list_clusters", Sync, {}, kState, G::None, "list of Cluster"},
    {"save_cluster", Sync, {record("cluster", "Cluster")}, kState, G::EditInventory, "null"},
    {"delete_cluster", Sync, {text("id")}, kState, G::EditInventory, "null"},
    {"ssh_discover", Sync, {}, kNoState, G::None, "list of Server"},
    {"kube_discover", Sync, {}, kNoState, G::None, "list of Cluster"},
    {"open_local", Sync, {text("sessionId"), u16("cols"), u16("rows")}, kState, G::None, "null"},
    {"ssh_connect", Sync, {text("serverId"), text("sessionId"), u16("cols"), u16("rows")}, kState,
     G::OpenTerminalSessions, "null"},
    {"kube_open", Sync, {text("clusterId"), text("sessionId"), u16("cols"), u16("rows")}, kState,
     G::OpenTerminalSessions, "KubeContextFailure or null"},
    {"pty_write", Sync, {text("sessionId"), secret_text("data")}, kState, G::None, "null"},
    {"pty_resize", Sync, {text("sessionId"), u16("cols"), u16("rows")}, kState, G::None, "null"},
    {"pty_close", Sync, {text("sessionId")}, kState, G::None, "null"},
    {"list_activity", Sync, {}, kState, G::ReadAuditActivity, "list of ActivityEntry"},
    {"list_recent_sessions", Sync, {}, kState, G::None, "list of RecentSession"},
    {"save_recent_sessions", Sync, {record_list("sessions", "RecentSession")}, kState, G::None, "null"},
    {"get_settings", Sync, {}, kState, G::None, "AppSettings or null"},
    {"save_settings", Sync, {any_json("settings")}, kState, G::None, "null"},
    {"ping_host", Async, {text("host"), u16("port")}, kNoState, G::None, "PingResult"},

    // AI assistant and runbook generation
    {"terminal_ai_ask", Async,
     {record("provider", "ProviderConfig"), text("secretId"), record("request", "TerminalAiRequest")}, kState,
     G::OpenTerminalSessions, "text"},
    {"terminal_ai_cancel", Sync, {text("requestId")}, kState, G::None, "null"},
    {"docgen_generate", Async,
     {record("provider", "ProviderConfig"), text("secretId"), record("transcript", "TranscriptInput"),
      boolean("stream")},
     kState, G::EditNotebook, "text"},
    {"provider_models_discover", Async, {text("baseUrl"), secret_text("apiKey"), text("secretId")}, kState, G::None,
     "ModelDiscovery"},
    {"docgen_redaction_preview", Sync, {record("transcript", "TranscriptInput")}, kNoState, G::None,
     "RedactionPreview"},
    {"docgen_analyze_quality", Sync, {text("markdown")}, kNoState, G::None, "QualityReport"},

    // Notes, diagrams and runbooks
    {"notes_root", Sync, {opt_path("custom")}, kNoState, G::None, "text"},
    {"notes_tree", Sync, {path("root")}, kNoState, G::None, "list of NoteEntry"},
    {"notes_read", Sync, {path("root"), path("path")}, kNoState, G::None, "text"},
    {"notes_write", Sync, {path("root"), path("path"), text("content")}, kNoState, G::EditNotebook, "null"},
    {"notes_create", Sync, {path("root"), path("parent"), name("name")}, kNoState, G::EditNotebook, "text"},
    {"notes_create_folder", Sync, {path("root"), path("parent"), name("name")}, kNoState, G::EditNotebook,
     "text"},
    {"notes_rename", Sync, {path("root"), path("path"), name("newName")}, kNoState, G::EditNotebook, "text"},
    {"notes_delete", Sync, {path("root"), path("path")}, kNoState, G::EditNotebook, "null"},
    {"notes_move", Sync, {path("root"), path("path"), path("destDir")}, kNoState, G::EditNotebook, "text"},
    {"notes_import", Sync, {path("root"), path("srcPath"), opt_path("destDir")}, kNoState, G::EditNotebook,
     "text"},
    {"notes_import_image", Sync, {path("root"), path("srcPath")}, kNoState, G::EditNotebook, "text"},
    {"notes_save_image", Sync, {path("root"), bytes("bytes"), text("ext")}, kNoState, G::EditNotebook, "text"},
    {"notes_asset_data_url", Sync, {path("root"), text("src")}, kNoState, G::None, "text"},
    {"notes_graphs_list", Sync, {path("root")}, kNoState, G::None, "list of DocumentSummary"},
    {"notes_graph_read", Sync, {path("root"), name("id")}, kNoState, G::None, "text"},
    {"notes_graph_write", Sync, {path("root"), name("id"), text("content")}, kNoState, G::EditNotebook, "null"},
    {"notes_graph_create", Sync, {path("root"), text("name")}, kNoState, G::EditNotebook, "text"},
    {"notes_graph_delete", Sync, {path("root"), name("id")}, kNoState, G::EditNotebook, "null"},
    {"notes_diagrams_list", Sync, {path("root")}, kNoState, G::None, "list of DocumentSummary"},
    {"notes_diagram_read", Sync, {path("root"), name("id")}, kNoState, G::None, "text"},
    {"notes_diagram_write", Sync, {path("root"), name("id"), text("content")}, kNoState, G::EditNotebook,
     "null"},
    {"notes_diagram_create", Sync, {path("root"), text("name")}, kNoState, G::EditNotebook, "text"},
    {"notes_diagram_delete", Sync, {path("root"), name("id")}, kNoState, G::EditNotebook, "null"},
    {"notes_links", Sync, {path("root")}, kNoState, G::None, "list of NoteLink"},
    {"runbooks_search", Sync, {path("root"), path("folder"), text("query")}, kNoState, G::None,
     "list of RunbookHit"},
    {"runbooks_read", Sync, {path("root"), path("id")}, kNoState, G::None, "RunbookDocument"},
    {"runbooks_entities", Sync, {path("root"), path("id")}, kNoState, G::None, "list of RunbookEntity"},
    {"runbooks_related", Sync, {path("root"), path("folder"), path("id")}, kNoState, G::None,
     "list of RelatedRunbook"},
    {"runbooks_save", Sync, {path("root"), path("id"), text("content")}, kNoState, G::EditNotebook, "null"},
    {"runbooks_create", Sync, {path("root"), path("folder"), text("title")}, kNoState, G::EditNotebook, "text"},
    {"runbooks_delete", Sync, {path("root"), path("id")}, kNoState, G::EditNotebook, "null"},
    {"runbooks_share_to_workspace", Sync, {path("root"), path("id"), text("targetWorkspaceId"), path("folder")},
     kNoState, G::EditNotebook, "text"},
    {"runbooks_comments", Sync, {path("root"), path("id")}, kNoState, G::None, "list of RunbookCommentThread"},
    {"runbooks_comment_add", Sync,
     {path("root"), path("id"), text("anchorText"), opt_u64("anchorLine"), opt_text("anchorPrefix"),
      opt_text("anchorSuffix"), text("body"), text("author")},
     kNoState, G::EditNotebook, "list of RunbookCommentThread"},
    {"runbooks_comment_reply", Sync, {path("root"), path("id"), text("threadId"), text("body"), text("author")},
     kNoState, G::EditNotebook, "list of RunbookCommentThread"},
    {"runbooks_comment_resolve", Sync, {path("root"), path("id"), text("threadId"), boolean("resolved")},
     kNoState, G::EditNotebook, "list of RunbookCommentThread"},
    {"runbooks_comment_delete", Sync, {path("root"), path("id"), text("threadId")}, kNoState, G::EditNotebook,
     "list of RunbookCommentThread"},

    // Notebook history and relay sync
    {"notebook_changes", Sync, {opt_u64("limit")}, kNoState, G::None, "list of NotebookChange"},
    {"notebook_snapshot", Sync, {path("root")}, kNoState, G::EditNotebook, "NotebookSnapshotResult"},
    {"notebook_rebuild_index", Sync, {path("root")}, kNoState, G::EditNotebook, "NotebookIndexResult"},
    {"notebook_apply_incoming_note", Sync, {path("root"), path("path"), text("content"), text("deviceLabel")},
     kNoState, G::EditNotebook, "IncomingNoteResult"},
    {"notebook_sync_status", Sync, {}, kNoState, G::None, "NotebookSyncStatus"},
    {"notebook_sync_run", Async, {text("relayUrl"), secret_text("token")}, kNoState, G::EditNotebook,
     "NotebookSyncReport"},
    {"relay_validate_config", Async, {text("url")}, kNoState, G::None, "RelayCheck"},
};

}  // namespace command_rows

// Every command the page may call; the one source of truth for names, modes, argument keys
// and kinds, state and gates.
constexpr std::span<const CommandSpec> command_table() { return command_rows::kTable; }
// Returns nullptr for a name the table lacks; the dispatcher then reports the call as not found.
// Names match exactly, case included.
const CommandSpec* find_command(std::string_view name);

// The row of a command, for the compiler: a name the table lacks is no constant, and does not
// compile.
consteval const CommandSpec& row_named(std::string_view name) {
  // consteval, so this linear walk over the rows runs only while the program compiles and costs
  // nothing at run time.
  for (const auto& spec : command_rows::kTable) {
    if (spec.name == name) return spec;
  }
  // A throw reached in a constant evaluation is a compile error, so row_named("no_such_command")
  // stops the build instead of returning.
  throw "not a command of the table";
}

}  // namespace tessak
