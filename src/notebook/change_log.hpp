#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "common/root_folder.hpp"
#include "notebook/notebook_change.hpp"

namespace tessak {

// Readers of the change log of the workspace folder a command holds open: whatever stands at the
// folder's name meanwhile (another workspace's folder, swapped in by whoever may write beside it)
// is never read. Ascending file-name order is recording order: change ids start with a
// fixed-width UTC stamp, so "newest" always means the greatest id in byte order.

// The names of the files of changes/ whose extension is exactly "json" ("{changeId}.json" for the
// log's own), ascending; only regular files count, entries that cannot be read are skipped; a
// missing folder gives none. With `keep`, only the names it accepts, chosen before the sort so
// that this costs only what is kept.
Result<std::vector<std::string>> list_change_file_names(
    const RootFolder& workspace_root, const std::function<bool(std::string_view name)>& keep = {});

// The id of the newest change in the log (any device's), without opening any file; none when
// the log is empty or missing. A new change names it as its parent.
Result<std::optional<std::string>> newest_change_id(const RootFolder& workspace_root);

// The changes folder, opened for reading its files; none when it is missing.
Result<std::optional<UniqueFd>> open_changes_folder(const RootFolder& workspace_root);

// The change file `name` of the changes folder opened above (`changes_dir` names it in errors),
// never through a link, a pipe or a device in its place.
Result<NotebookChange> read_notebook_change_in(int changes_fd, const std::filesystem::path& changes_dir,
                                               const std::string& name);

// Every change in file-name order; the first file that cannot be read or parsed fails all.
Result<std::vector<NotebookChange>> list_local_changes(const RootFolder& workspace_root);

}  // namespace tessak
