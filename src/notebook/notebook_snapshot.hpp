#pragma once

#include <cstdint>
#include <filesystem>

#include "common/error.hpp"
#include "common/json/record.hpp"
#include "common/root_folder.hpp"
#include "notebook/recording.hpp"

namespace tessak {

struct NotebookSnapshotResult {
  std::uint64_t scanned = 0;
  std::uint64_t added = 0;
  std::uint64_t unchanged = 0;
};

// Records a change for every file of the open notes folder whose content the log has never held for its
// path and kind: edits made outside the program reach the log this way. Files that vanished
// are not recorded as deleted.
Result<NotebookSnapshotResult> take_notebook_snapshot(const NotebookContext& context, const RootFolder& notes_root);

struct NotebookIndexResult {
  std::uint64_t entries = 0;
  std::uint64_t heads = 0;
  std::uint64_t changes_replayed = 0;
};

// Rewrites the derived files: one head file per device from a replay of the log, and the
// index of what the open notes folder holds now. Nothing is written before the scan and the replay
// have succeeded.
Result<NotebookIndexResult> rebuild_notebook_index(const NotebookContext& context, const RootFolder& notes_root);

}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<NotebookSnapshotResult> {
  static constexpr auto record = describe_record<NotebookSnapshotResult>(
      "NotebookSnapshotResult", required("scanned", &NotebookSnapshotResult::scanned),
      required("added", &NotebookSnapshotResult::added), required("unchanged", &NotebookSnapshotResult::unchanged));
};
template <>
struct Describe<NotebookIndexResult> {
  static constexpr auto record = describe_record<NotebookIndexResult>(
      "NotebookIndexResult", required("entries", &NotebookIndexResult::entries),
      required("heads", &NotebookIndexResult::heads),
      required("changesReplayed", &NotebookIndexResult::changes_replayed));
};
}  // namespace tessak::json
