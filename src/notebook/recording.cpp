#include "notebook/recording.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <thread>

#include "common/files.hpp"
#include "common/rooted_files.hpp"
#include "common/real_path.hpp"
#include "common/time.hpp"
#include "common/utf8.hpp"
#include "common/uuid.hpp"
#include "notebook/change_log.hpp"
#include "notebook/change_log_writer.hpp"
#include "notebook/device_head.hpp"
#include "notebook/device_id.hpp"
#include "notebook/inside_notes.hpp"
#include "notebook/notebook_paths.hpp"
#include "notebook/objects.hpp"
#include "workspace/workspace.hpp"

namespace tessak {
namespace {

struct LogPosition {
  std::string device_id;
  std::optional<std::string> newest;
};

Result<LogPosition> log_position(const NotebookContext& context, ChangeLogWriter& log) {
  LogPosition position;
  position.device_id = TRY(notebook_device_id(context.workspace_root, context.folder_owner));
  position.newest = TRY(log.newest_change_id());
  return position;
}

// Changes recorded within one millisecond share the id's stamp and sort by their random
// suffix, so a move into the folder the note is already in (a delete, then an upsert of the
// same path) could sort delete last, and a log replayed in id order would lose the note. A
// change is given a later stamp than the parent it names whenever the clock allows.
std::string change_id_after(const std::optional<std::string>& parent) {
  std::string stamp = change_id_stamp(now());
  // Bounded, should the clock stand still.
  for (int waited = 0; parent && parent->starts_with("chg_" + stamp + "_") && waited < 100; ++waited) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    stamp = change_id_stamp(now());
  }
  return "chg_" + stamp + "_" + uuid_v4_simple();
}

Result<NotebookChange> write_change(const NotebookContext& context, ChangeLogWriter& log, LogPosition position,
                                    std::string relative_path, NotebookChangeKind kind,
                                    std::optional<std::string_view> content) {
  // Opened once for the object, the change and the head, rather than walked from the workspace
  // folder for each.
  const auto notebook_dir = context.workspace_root.path() / notebook_relative_dir();
  const auto notebook = TRY(make_folders_below(context.workspace_root, notebook_relative_dir()));
  NotebookChange change;
  if (content) {
    const auto objects = TRY(make_folders_in(notebook.get(), notebook_dir, "objects"));
    auto object = TRY(store_notebook_object_in(objects.get(), notebook_dir / "objects", *content));
    change.object_id = std::move(object.object_id);
    change.content_hash = std::move(object.content_hash);
  }
  change.format = kNotebookChangeFormat;
  change.change_id = change_id_after(position.newest);
  change.workspace_id = context.workspace_id;
  change.device_id = std::move(position.device_id);
  change.author_member_id = context.author_member_id;
  if (position.newest) change.parent_heads.push_back(*position.newest);
  change.kind = change_kind_text(kind);
  change.path = std::move(relative_path);
  // Read after the id's stamp, so that createdAt never precedes the id's time.
  change.created_at = now_rfc3339();

  const auto file = std::filesystem::path("changes") / (change.change_id + ".json");
  log.before_write();
  TRY_STATUS(write_file_below(notebook.get(), notebook_dir, file, notebook_change_file_text(change)));
  log.after_write(std::array{LoggedFile{file.filename().native(), change.device_id}});
  const auto heads = TRY(make_folders_in(notebook.get(), notebook_dir, "heads"));
  TRY_STATUS(write_device_head_in(heads.get(), notebook_dir / "heads", change.device_id, change.change_id, false));
  return change;
}

}  // namespace

NotebookFolderOwner notebook_folder_owner_of(const WorkspaceContext& workspace) {
  return NotebookFolderOwner{shared_folder_workspace_id(workspace.manifest)};
}

NotebookContext notebook_context_of(const WorkspaceContext& workspace) {
  return NotebookContext{workspace.root, workspace.manifest.id, current_member_id(workspace),
                         notebook_folder_owner_of(workspace)};
}

namespace {

// A resolved path, below the notes root.
Result<std::filesystem::path> resolved_path_below(const std::filesystem::path& notes_root,
                                                  const std::filesystem::path& resolved) {
  if (!path_is_within(resolved, notes_root)) return fail(outside_notes_root());
  return relative_below(notes_root, resolved);
}

// Where the path really leads, below the notes root.
Result<std::filesystem::path> real_path_below(const std::filesystem::path& notes_root,
                                              const std::filesystem::path& path) {
  const auto resolved = TRY(resolve_real_path(path));
  if (!resolved) return fail(AppError::other("invalid notebook path"));
  return resolved_path_below(notes_root, *resolved);
}

// The same for the notes folder the command opened: a path named below it is followed from the
// open folder, not by its name, which another user may have swapped for a link meanwhile.
Result<std::filesystem::path> real_path_below(const RootFolder& notes_root, const std::filesystem::path& path) {
  const auto named = path.lexically_normal();
  if (named.is_absolute() && path_is_within(named, notes_root.path()))
    return real_path_inside_notes(notes_root, relative_below(notes_root.path(), named));
  return real_path_below(notes_root.path(), path);
}

}  // namespace

Result<std::string> notes_relative_path(const std::filesystem::path& notes_root, const std::filesystem::path& path) {
  return notes_path_text(TRY(real_path_below(notes_root, path)));
}

Result<std::string> notes_relative_path_of_resolved(const std::filesystem::path& notes_root,
                                                    const std::filesystem::path& resolved) {
  return notes_path_text(TRY(resolved_path_below(notes_root, resolved)));
}

Result<NotebookChange> record_notebook_change(const NotebookContext& context, const std::filesystem::path& notes_root,
                                              const std::filesystem::path& path, NotebookChangeKind kind,
                                              std::optional<std::string_view> content) {
  ChangeLogWriter log(context.workspace_root, context.clock, context.lock_wait);
  auto position = TRY(log_position(context, log));
  auto relative = TRY(notes_relative_path(notes_root, path));
  return write_change(context, log, std::move(position), std::move(relative), kind, content);
}

Result<NotebookChange> record_notebook_relative_change(const NotebookContext& context, std::string relative_path,
                                                       NotebookChangeKind kind,
                                                       std::optional<std::string_view> content) {
  ChangeLogWriter log(context.workspace_root, context.clock, context.lock_wait);
  auto position = TRY(log_position(context, log));
  return write_change(context, log, std::move(position), std::move(relative_path), kind, content);
}

Result<NotebookChange> record_notebook_file_change(const NotebookContext& context, const RootFolder& notes_root,
                                                   const std::filesystem::path& path, NotebookChangeKind kind) {
  const auto relative = TRY(real_path_below(notes_root, path));
  // Read where the path was found to lead, never through a link swapped in since: what is
  // recorded (and later synced) is always a file of the notes folder.
  const auto bytes = TRY(read_file_below(notes_root, relative, kMaxDocumentFileBytes));
  if (!bytes) return fail(app_error_from_errno(ENOENT));
  ChangeLogWriter log(context.workspace_root, context.clock, context.lock_wait);
  auto position = TRY(log_position(context, log));
  return write_change(context, log, std::move(position), notes_path_text(relative), kind, *bytes);
}

}  // namespace tessak
