#include "runbooks/runbook_share.hpp"

#include <sys/stat.h>

#include <cerrno>

#include <fmt/format.h>

#include "common/files.hpp"
#include "common/real_path.hpp"
#include "common/rooted_files.hpp"
#include "common/paths.hpp"
#include "common/utf8.hpp"
#include "notebook/notebook.hpp"
#include "notes/notes.hpp"
#include "runbooks/runbook_folder.hpp"
#include "workspace/workspace.hpp"

namespace tessak {
namespace {

// The active workspace's gate says nothing about the target: a reader there must not be able
// to write into its notebook from here.
Status require_notebook_editor(const WorkspaceInfo& target) {
  if (role_may_operate(target.current_user_role)) return {};
  return fail(AppError::other(fmt::format("workspace role {} cannot edit the Notebook",
                                          role_display_name(target.current_user_role))));
}

// "{stem}-shared.{ext}", else "{stem}-shared-1.{ext}", ...: the plain source name is never
// used, so a copy is always told apart from the runbook it came from. Two copies made at once,
// by this program and another installation of the target's folder, never end at one name.
Result<std::filesystem::path> write_shared_copy(const RootFolder& folder, const std::filesystem::path& source,
                                                std::string_view bytes, mode_t mode) {
  const std::string stem_bytes = source.stem().native();
  const std::string ext_bytes = source.extension().native();
  const std::string stem = is_valid_utf8(stem_bytes) && !is_blank(stem_bytes) ? stem_bytes : "runbook";
  const std::string ext = ext_bytes.size() > 1 && is_valid_utf8(ext_bytes) ? ext_bytes.substr(1) : "md";
  return write_at_free_dashed_name(folder, stem + "-shared", "." + ext, bytes, mode);
}

// The copy goes into the target workspace's own log, with that workspace's id and author.
Status record_shared_runbook_change(const std::string& target_workspace_id, const RootFolder& target_notes_root,
                                    const std::filesystem::path& copy, std::string_view bytes) {
  const auto workspace = TRY(registered_workspace_context(target_workspace_id));
  return record_resolved_change(notebook_context_of(workspace), target_notes_root, copy, NotebookChangeKind::NoteUpsert,
                                bytes);
}

}  // namespace

Result<std::filesystem::path> share_runbook_to_workspace(const RootFolder& source_notes_root, std::string_view id,
                                                         const std::string& target_workspace_id,
                                                         std::string_view folder) {
  const auto target = TRY(open_registered_workspace(target_workspace_id));
  TRY_STATUS(require_notebook_editor(target));
  const auto target_notes_root = TRY(resolve_notes_root(path_text(target.notes_path)));

  const auto source = TRY(guard_runbook_path(source_notes_root, id));
  const auto relative = relative_below(source_notes_root.path(), source);
  // Both sides reached below the notes folders opened here, never through a link swapped in
  // meanwhile.
  const auto status = TRY(status_below(source_notes_root, relative));
  if (!status || !S_ISREG(status->st_mode) || !is_markdown_path(source)) {
    return fail(AppError::other("only Markdown runbooks can be shared"));
  }
  const auto target_folder = TRY(runbooks_folder(target_notes_root, folder));
  const auto bytes = TRY(read_file_below(source_notes_root, relative, kMaxDocumentFileBytes));
  if (!bytes) return fail(app_error_from_errno(ENOENT));
  const auto copy = TRY(write_shared_copy(target_folder, source, *bytes, permission_bits(status->st_mode)));
  TRY_STATUS(record_shared_runbook_change(target_workspace_id, target_notes_root, copy, *bytes));
  return copy;
}

}  // namespace tessak
