#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/root_folder.hpp"

namespace tessak {

// Copies a runbook of the source notes folder (the one the command opened) into the runbooks
// folder of another registered workspace as "{stem}-shared.{ext}" (else "-shared-1",
// "-shared-2", ...), never under the plain source name, and records the copy in that
// workspace's own notebook history. Answers the copy's path.
Result<std::filesystem::path> share_runbook_to_workspace(const RootFolder& source_notes_root, std::string_view id,
                                                         const std::string& target_workspace_id,
                                                         std::string_view folder);

}  // namespace tessak
