#pragma once

#include <filesystem>
#include <vector>

#include "runbooks/runbook_record.hpp"

namespace tessak {

// Every Markdown runbook under the folder, depth first in the file system's listing order.
// Hidden names, unreadable entries and files that are not UTF-8 are left out; it never fails.
// The files are read and parsed on several threads; the list is the same as a one-thread walk.
std::vector<RunbookRecord> collect_runbooks(const std::filesystem::path& vault_root,
                                            const std::filesystem::path& folder);

}  // namespace tessak
