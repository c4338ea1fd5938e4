#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/error.hpp"
#include "common/json/record.hpp"
#include "workspace/workspace.hpp"

namespace tessak {

// When this installation last synchronised the notebook, how many of its changes the next run
// would push and how many pulled changes wait to be tried again; the relay is not asked.
struct NotebookSyncStatus {
  std::optional<std::string> last_synced_at;
  std::optional<std::string> push_marker;
  std::optional<std::string> pull_marker;
  std::uint64_t pending_local_changes = 0;
  std::uint64_t pending_pulled_changes = 0;  // pulled changes that did not apply yet
};

// Of the opened workspace, below the folder its opening holds.
Result<NotebookSyncStatus> notebook_sync_status(const WorkspaceContext& workspace);

}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<NotebookSyncStatus> {
  static constexpr auto record = describe_record<NotebookSyncStatus>(
      "NotebookSyncStatus", optional("lastSyncedAt", &NotebookSyncStatus::last_synced_at, WhenAbsent::null),
      optional("pushMarker", &NotebookSyncStatus::push_marker, WhenAbsent::null),
      optional("pullMarker", &NotebookSyncStatus::pull_marker, WhenAbsent::null),
      required("pendingLocalChanges", &NotebookSyncStatus::pending_local_changes),
      required("pendingPulledChanges", &NotebookSyncStatus::pending_pulled_changes));
};
}  // namespace tessak::json
