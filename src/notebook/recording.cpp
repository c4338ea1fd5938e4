#include "notebook/recording.hpp"

#include <algorithm>
#include <cerrno>

#include "common/files.hpp"
#include "common/rooted_files.hpp"
#include "common/real_path.hpp"
#include "common/time.hpp"
#include "common/utf8.hpp"
#include "common/uuid.hpp"
#include "notebook/change_log.hpp"
#include "notebook/device_head.hpp"
#include "notebook/device_id.hpp"
#include "notebook/notebook_paths.hpp"
#include "notebook/objects.hpp"
#include "workspace/team.hpp"
#include "workspace/workspace_open.hpp"

namespace tessak {
namespace {

struct LogPosition {
  std::string device_id;
  std::vector<std::string> parent_heads;
};

Result<LogPosition> log_position(const NotebookContext& context) {
  LogPosition position;
  position.device_id = TRY(notebook_device_id(context.workspace_root));
  if (auto newest = TRY(newest_change_id(context.workspace_root))) position.parent_heads.push_back(std::move(*newest));
  return position;
}

Result<NotebookChange> write_change(const NotebookContext& context, LogPosition position, std::string relative_path,
                                    NotebookChangeKind kind, std::optional<std::string_view> content) {
  NotebookChange change;
  if (content) {
    auto object = TRY(store_notebook_object(context.workspace_root, *content));
    change.object_id = std::move(object.object_id);
    change.content_hash = std::move(object.content_hash);
  }
  change.format = kNotebookChangeFormat;
  change.change_id = "chg_" + change_id_stamp(now()) + "_" + uuid_v4_simple();
  change.workspace_id = context.workspace_id;
  change.device_id = std::move(position.device_id);
  change.author_member_id = context.author_member_id;
  change.parent_heads = std::move(position.parent_heads);
  change.kind = change_kind_text(kind);
  change.path = std::move(relative_path);
  // Read after the id's stamp, so that createdAt never precedes the id's time.
  change.created_at = now_rfc3339();

  const auto file = notebook_relative_dir() / "changes" / (change.change_id + ".json");
  TRY_STATUS(write_file_below(context.workspace_root, file, notebook_change_file_text(change)));
  TRY_STATUS(write_device_head(context.workspace_root, change.device_id, change.change_id));
  return change;
}

}  // namespace

NotebookContext notebook_context_of(const WorkspaceContext& workspace) {
  return NotebookContext{workspace.root, workspace.manifest.id, current_member_id(workspace)};
}

Result<NotebookContext> open_notebook_context() { return notebook_context_of(TRY(open_active_workspace())); }

namespace {

// Where the path really leads, below the vault root.
Result<std::filesystem::path> real_path_below(const std::filesystem::path& vault_root,
                                              const std::filesystem::path& path) {
  const auto resolved = TRY(resolve_real_path(path));
  if (!resolved) return fail(AppError::other("invalid notebook path"));
  if (!path_is_within(*resolved, vault_root)) return fail(AppError::other("notebook path is outside the notes root"));
  return relative_below(vault_root, *resolved);
}

std::string relative_text(const std::filesystem::path& relative) {
  std::string text;
  for (const auto& component : relative) {
    if (!text.empty()) text += '/';
    text += path_text(component);
  }
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

}  // namespace

Result<std::string> vault_relative_path(const std::filesystem::path& vault_root, const std::filesystem::path& path) {
  return relative_text(TRY(real_path_below(vault_root, path)));
}

Result<NotebookChange> record_notebook_change(const NotebookContext& context, const std::filesystem::path& vault_root,
                                              const std::filesystem::path& path, NotebookChangeKind kind,
                                              std::optional<std::string_view> content) {
  auto position = TRY(log_position(context));
  auto relative = TRY(vault_relative_path(vault_root, path));
  return write_change(context, std::move(position), std::move(relative), kind, content);
}

Result<NotebookChange> record_notebook_relative_change(const NotebookContext& context, std::string relative_path,
                                                       NotebookChangeKind kind,
                                                       std::optional<std::string_view> content) {
  auto position = TRY(log_position(context));
  return write_change(context, std::move(position), std::move(relative_path), kind, content);
}

Result<NotebookChange> record_notebook_file_change(const NotebookContext& context,
                                                   const std::filesystem::path& vault_root,
                                                   const std::filesystem::path& path, NotebookChangeKind kind) {
  const auto relative = TRY(real_path_below(vault_root, path));
  // Read where the path was found to lead, never through a link swapped in since: what is
  // recorded (and later synced) is always a file of the vault.
  const auto bytes = TRY(read_file_below(vault_root, relative));
  if (!bytes) return fail(app_error_from_errno(ENOENT));
  auto position = TRY(log_position(context));
  return write_change(context, std::move(position), relative_text(relative), kind, *bytes);
}

Result<NotebookChange> record_notebook_file_change(const std::filesystem::path& vault_root,
                                                   const std::filesystem::path& path, NotebookChangeKind kind) {
  return record_notebook_file_change(TRY(open_notebook_context()), vault_root, path, kind);
}

Result<NotebookChange> record_notebook_path_change(const std::filesystem::path& vault_root,
                                                   const std::filesystem::path& path, NotebookChangeKind kind) {
  return record_notebook_change(TRY(open_notebook_context()), vault_root, path, kind, std::nullopt);
}

}  // namespace tessak
