#include "notebook/change_log.hpp"

#include <algorithm>

#include "common/folder_listing.hpp"
#include "common/path_parts.hpp"
#include "common/utf8.hpp"
#include "notebook/notebook.hpp"
#include "notebook/notebook_paths.hpp"
#include "common/record_files.hpp"

namespace tessak {
namespace {

// The change-file names of the folder, or none when the folder does not exist.
Result<std::optional<std::vector<std::string>>> change_file_names(
    const std::filesystem::path& workspace_root, const std::function<bool(std::string_view)>& keep = {}) {
  const auto folder = notebook_changes_dir(workspace_root);
  std::error_code ec;
  if (!std::filesystem::exists(folder, ec)) return std::optional<std::vector<std::string>>{};
  // A pipe or a device named like a change is nobody's change, and reading it could wait for ever.
  auto names = TRY(list_folder_file_names(folder));
  std::erase_if(names, [&](const std::string& name) {
    return name_extension(name) != "json" || (keep && !keep(name));
  });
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
  return parse_notebook_change(TRY(read_utf8_file(path)));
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
