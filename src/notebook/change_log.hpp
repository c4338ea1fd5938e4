#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "notebook/notebook_change.hpp"

namespace tessak {

// Readers of the change log. Ascending file-name order is recording order: change ids start
// with a fixed-width UTC stamp, so "newest" always means the greatest id in byte order.

// The files of changes/ whose extension is exactly "json", ascending by name; only regular
// files count (a link as what it leads to), entries that cannot be read are skipped; a missing
// folder gives none.
Result<std::vector<std::filesystem::path>> list_change_files(const std::filesystem::path& workspace_root);
// The same files by name alone ("{changeId}.json" for the log's own), in the same order; with
// `keep`, only the names it accepts, chosen before the sort so that this costs only what is kept.
Result<std::vector<std::string>> list_change_file_names(
    const std::filesystem::path& workspace_root, const std::function<bool(std::string_view name)>& keep = {});

// The id of the newest change in the log (any device's), without opening any file; none when
// the log is empty or missing. A new change names it as its parent.
Result<std::optional<std::string>> newest_change_id(const std::filesystem::path& workspace_root);

Result<NotebookChange> read_notebook_change_file(const std::filesystem::path& path);

// Every change in file-name order; the first file that cannot be read or parsed fails all.
Result<std::vector<NotebookChange>> list_local_changes(const std::filesystem::path& workspace_root);

}  // namespace tessak
