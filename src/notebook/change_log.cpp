#include "notebook/change_log.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "common/files.hpp"
#include "common/path_parts.hpp"
#include "common/rooted_files.hpp"
#include "common/utf8.hpp"
#include "notebook/notebook.hpp"
#include "notebook/notebook_paths.hpp"

namespace tessak {
namespace {

// The change-file names of the folder, or none when the folder does not exist.
Result<std::optional<std::vector<std::string>>> change_file_names(
    const RootFolder& workspace_root, const std::function<bool(std::string_view)>& keep = {}) {
  // Reached without following a link, as a change file is read: a link, a pipe or a device
  // named like a change is nobody's change. Reading a pipe could wait for ever; a link could
  // lead anywhere, and the pull puts the record it names in its place.
  const auto entries = TRY(list_below(workspace_root, notebook_relative_dir() / "changes"));
  if (!entries) return std::optional<std::vector<std::string>>{};
  std::vector<std::string> names;
  for (const auto& entry : *entries) {
    if (entry.type == RootedEntryType::File && name_extension(entry.name) == "json" && (!keep || keep(entry.name)))
      names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end());
  return std::optional(std::move(names));
}

// The named files of the log, read from its folder opened once.
Result<std::vector<NotebookChange>> read_change_files(const RootFolder& workspace_root,
                                                      const std::vector<std::string>& names) {
  std::vector<NotebookChange> changes;
  if (names.empty()) return changes;
  const auto folder = TRY(open_changes_folder(workspace_root));
  const auto shown = notebook_changes_dir(workspace_root.path());
  if (!folder) return fail(AppError::io(path_text(shown / names.front()) + ": " + os_error_text(ENOENT)));
  for (const auto& name : names) changes.push_back(TRY(read_notebook_change_in(folder->get(), shown, name)));
  return changes;
}

}  // namespace

Result<std::vector<std::string>> list_change_file_names(const RootFolder& workspace_root,
                                                       const std::function<bool(std::string_view name)>& keep) {
  auto names = TRY(change_file_names(workspace_root, keep));
  return names ? std::move(*names) : std::vector<std::string>{};
}

Result<std::optional<std::string>> newest_change_id(const RootFolder& workspace_root) {
  const auto names = TRY(change_file_names(workspace_root));
  std::optional<std::string> newest;
  if (!names) return newest;
  // Compared without ".json": "a-b.json" sorts before "a.json" although "a" < "a-b".
  for (const auto& name : *names) {
    const std::string_view stem = name_stem(name);
    if (is_valid_utf8(stem) && (!newest || stem > *newest)) newest = std::string(stem);
  }
  return newest;
}

Result<std::optional<UniqueFd>> open_changes_folder(const RootFolder& workspace_root) {
  return open_folder_below(workspace_root, notebook_relative_dir() / "changes");
}

Result<NotebookChange> read_notebook_change_in(int changes_fd, const std::filesystem::path& changes_dir,
                                               const std::string& name) {
  auto text = TRY(read_regular_file_at(changes_fd, name.c_str(), O_NOFOLLOW, changes_dir / name, kMaxRecordFileBytes));
  if (!is_valid_utf8(text)) return fail(AppError::io("stream did not contain valid UTF-8"));
  return parse_notebook_change(text);
}

Result<std::vector<NotebookChange>> list_local_changes(const RootFolder& workspace_root) {
  return read_change_files(workspace_root, TRY(list_change_file_names(workspace_root)));
}

Result<std::vector<NotebookChange>> newest_notebook_changes(const RootFolder& workspace_root, std::size_t limit) {
  auto names = TRY(list_change_file_names(workspace_root));
  std::reverse(names.begin(), names.end());
  if (names.size() > limit) names.resize(limit);
  return read_change_files(workspace_root, names);
}

}  // namespace tessak
