#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/json/record.hpp"
#include "notebook/notebook_store.hpp"

namespace tessak {

// A pulled change that did not apply: the next runs fetch it again by its id.
struct PendingPull {
  std::string change_id;
  std::string reason;
  std::uint32_t tries = 0;  // runs at which it failed
};

// At most this many pulled changes wait at once. When the list is full, one that failed at
// two runs makes room for the next; with none such, the pull stops before the next change
// that does not apply, so that the next run lists it again rather than forgetting it.
inline constexpr std::size_t kMaxPendingPulls = 200;

// The progress of one installation's sync runs of one workspace: saved after every batch of
// steps and at the end of a run, so that a run that stops half-way resumes where the last save
// left off, posting or fetching again at most one batch.
struct SyncStateFile {
  std::string format = "tessak.sync.state.v1";
  std::optional<std::string> push_marker;
  std::optional<std::string> pull_marker;
  std::uint64_t head_seq = 0;
  std::string updated_at;  // empty until the first save
  // Written only while there are some.
  std::optional<std::vector<PendingPull>> pending_pulls;
};

// Where this installation keeps its state of the workspace: beside its notebook device id
// ("{app-data}/notebook-devices/{workspace id}.sync-state.json") for a folder that several
// installations may share, so that what one of them pushed or pulled never moves another's
// markers; .tessak/notebook/sync/state.json below the workspace folder the run holds where the
// workspace is this installation's alone.
Result<SyncStateLocation> installation_sync_state_location(const NotebookStore& notebook);

// This installation's saved state; a missing or damaged file reads as the initial state, since
// the markers only save work: the next run then pushes and lists everything again. A marker
// that is not a change id counts as damage; a waiting change that is not one is dropped, and
// the waiting list is cut to its bound. Only a file that exists but cannot be read is an Io
// error. A folder's state file from before the state was kept per installation is taken over
// (copied) by the installation that pushed the change its push marker names, the one that has
// been syncing; the others start afresh.
Result<SyncStateFile> load_sync_state(const NotebookStore& notebook);
Result<SyncStateFile> load_sync_state_file(const SyncStateLocation& file);

// Stamps `updatedAt` with the current time and replaces the file whole. `headSeq` never goes
// back: a larger number already stored (by a run of another process) is kept.
Status save_sync_state(const NotebookStore& notebook, SyncStateFile& state);
Status save_sync_state_file(const SyncStateLocation& file, SyncStateFile& state);

}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<PendingPull> {
  static constexpr auto record = describe_record<PendingPull>(
      "PendingPull", required("changeId", &PendingPull::change_id), required("reason", &PendingPull::reason),
      required("tries", &PendingPull::tries));
};

template <>
struct Describe<SyncStateFile> {
  static constexpr auto record = describe_record<SyncStateFile>(
      "SyncStateFile", required("format", &SyncStateFile::format),
      optional("pushMarker", &SyncStateFile::push_marker, WhenAbsent::null),
      optional("pullMarker", &SyncStateFile::pull_marker, WhenAbsent::null),
      required("headSeq", &SyncStateFile::head_seq), required("updatedAt", &SyncStateFile::updated_at),
      optional("pendingPulls", &SyncStateFile::pending_pulls, WhenAbsent::omit));
};
}  // namespace tessak::json
