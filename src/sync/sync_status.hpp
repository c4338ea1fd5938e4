#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/error.hpp"
#include "common/json/record.hpp"

namespace tessak {

// When the notebook was last synchronised and how many of this device's changes the next run
// would push; the relay is not asked.
struct NotebookSyncStatus {
  std::optional<std::string> last_synced_at;
  std::optional<std::string> push_marker;
  std::optional<std::string> pull_marker;
  std::uint64_t pending_local_changes = 0;
};

Result<NotebookSyncStatus> notebook_sync_status(const std::filesystem::path& workspace_root);

}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<NotebookSyncStatus> {
  static constexpr auto record = describe_record<NotebookSyncStatus>(
      "NotebookSyncStatus", optional("lastSyncedAt", &NotebookSyncStatus::last_synced_at, WhenAbsent::null),
      optional("pushMarker", &NotebookSyncStatus::push_marker, WhenAbsent::null),
      optional("pullMarker", &NotebookSyncStatus::pull_marker, WhenAbsent::null),
      required("pendingLocalChanges", &NotebookSyncStatus::pending_local_changes));
};
}  // namespace tessak::json
