#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/error.hpp"
#include "common/json/record.hpp"

namespace tessak {

// The progress of the sync runs of one workspace: saved after every step, so that a run that
// stops half-way resumes where the last one left off and never posts a change twice.
struct SyncStateFile {
  std::string format = "tessak.sync.state.v1";
  std::optional<std::string> push_marker;
  std::optional<std::string> pull_marker;
  std::uint64_t head_seq = 0;
  std::string updated_at;  // empty until the first save
};

// .tessak/notebook/sync/state.json under the workspace root.
std::filesystem::path sync_state_path(const std::filesystem::path& workspace_root);

// The saved state; a missing or damaged file reads as the initial state, since the markers
// only save work: the next run then pushes and lists everything again. Only a file that
// exists but cannot be read is an Io error.
Result<SyncStateFile> load_sync_state(const std::filesystem::path& workspace_root);

// Stamps `updatedAt` with the current time and replaces the file whole.
Status save_sync_state(const std::filesystem::path& workspace_root, SyncStateFile& state);

}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<SyncStateFile> {
  static constexpr auto record = describe_record<SyncStateFile>(
      "SyncStateFile", required("format", &SyncStateFile::format),
      optional("pushMarker", &SyncStateFile::push_marker, WhenAbsent::null),
      optional("pullMarker", &SyncStateFile::pull_marker, WhenAbsent::null),
      required("headSeq", &SyncStateFile::head_seq), required("updatedAt", &SyncStateFile::updated_at));
};
}  // namespace tessak::json
