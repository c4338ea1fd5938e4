#include "notebook/change_log.hpp"

#include <fcntl.h>

#include <algorithm>

#include "common/files.hpp"
#include "common/path_parts.hpp"
#include "common/utf8.hpp"
#include "notebook/notebook.hpp"
#include "notebook/notebook_paths.hpp"
#include "common/rooted_files.hpp"

namespace tessak {
namespace {

// The change-file names of the folder, or none when the folder does not exist.
Result<std::optional<std::vector<std::string>>> change_file_names(
    const std::filesystem::path& workspace_root, const std::function<bool(std::string_view)>& keep = {}) {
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

}  // namespace

Result<std::vector<std::filesystem::path>> list_change_files(const std::filesystem::path& workspace_root) {
  const auto names = TRY(list_change_file_names(workspace_root));
  std::vector<std::filesystem::path> files;
  const auto folder = notebook_changes_dir(workspace_root);
  for (const auto& name : names) files.push_back(folder / name);
  return files;
}

Result<std::vector<std::string>> list_change_file_names(const std::filesystem::path& workspace_root,
                                                       const std::function<bool(std::string_view name)>& keep) {
  auto names = TRY(change_file_names(workspace_root, keep));
  return names ? std::move(*names) : std::vector<std::string>{};
}

Result<std::optional<std::string>> newest_change_id(const std::filesystem::path& workspace_root) {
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

Result<NotebookChange> read_notebook_change_file(const std::filesystem::path& path) {
  auto text = TRY(read_regular_file_at(AT_FDCWD, path.c_str(), O_NOFOLLOW, path, kMaxRecordFileBytes));
  if (!is_valid_utf8(text)) return fail(AppError::io("stream did not contain valid UTF-8"));
  return parse_notebook_change(text);
}

namespace {

Result<std::vector<NotebookChange>> read_change_files(const std::vector<std::filesystem::path>& files) {
  std::vector<NotebookChange> changes;
  for (const auto& file : files) changes.push_back(TRY(read_notebook_change_file(file)));
  return changes;
}

}  // namespace

Result<std::vector<NotebookChange>> list_local_changes(const std::filesystem::path& workspace_root) {
  return read_change_files(TRY(list_change_files(workspace_root)));
}

Result<std::vector<NotebookChange>> newest_notebook_changes(const std::filesystem::path& workspace_root,
                                                            std::size_t limit) {
  auto files = TRY(list_change_files(workspace_root));
  std::reverse(files.begin(), files.end());
  if (files.size() > limit) files.resize(limit);
  return read_change_files(files);
}

}  // namespace tessak
