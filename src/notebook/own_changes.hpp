#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "notebook/notebook_change.hpp"

namespace tessak {

// This installation's changes (those whose `deviceId` is `device_id`) whose id is greater than
// `after` in byte order, every one of them when `after` is none, in file-name order: what the
// next push sends, and what the sync status counts.
//
// Found without reading the whole log: change ids begin with their UTC stamp, so only the files
// named after `after` can hold such a change, and those are the only change files opened, with
// any file whose name is not a change id (its name says nothing of its content). Of those, a
// file that an earlier look already found to be another device's is not opened again while the
// names after that look's starting point are still the same ones (a file arriving from any hand,
// another installation on a shared folder included, changes them and makes it look again).
// The first file opened that cannot be read or parsed fails the look.
Result<std::vector<NotebookChange>> own_changes_after(const std::filesystem::path& workspace_root,
                                                      std::string_view device_id,
                                                      const std::optional<std::string>& after);

// The id of this installation's newest change in the whole log, none when it has none. `pushed`
// is its push marker: the last change it pushed, so the newest is that one unless a later one
// of its own follows.
Result<std::optional<std::string>> newest_own_change_id(const std::filesystem::path& workspace_root,
                                                        std::string_view device_id,
                                                        const std::optional<std::string>& pushed);

}  // namespace tessak
