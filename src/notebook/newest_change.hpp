#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/json/record.hpp"

namespace tessak {

// What the `changes` folder looked like: any entry added, removed or renamed there changes its
// modification and change times.
struct ChangesFolderStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const ChangesFolderStamp&) const = default;
};

}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<ChangesFolderStamp> {
  static constexpr auto record = describe_record<ChangesFolderStamp>(
      "ChangesFolderStamp", required("device", &ChangesFolderStamp::device),
      required("inode", &ChangesFolderStamp::inode), required("modifiedNs", &ChangesFolderStamp::modified_ns),
      required("changedNs", &ChangesFolderStamp::changed_ns));
};
}  // namespace tessak::json

namespace tessak {

// The newest change id of a log (`newest_change_id`), with the folder's state it was found in.
struct NewestChange {
  std::optional<std::string> id;
  // None when the folder was missing: nothing is then known for the next recording.
  std::optional<ChangesFolderStamp> stamp;
};

// The newest change of the log, found without listing the whole folder on every recording:
// the last recording of this installation leaves a note of the newest id and of the folder's
// state after its own write, and while the folder is still in that state (no change file came
// or went since, from whatever hand: another installation on a shared folder, the sync pull,
// a file placed by hand) the note answers. Otherwise the folder is listed as before.
Result<NewestChange> find_newest_change(const std::filesystem::path& workspace_root);

// After this installation wrote the change file `change_id`: leaves the note for the next
// recording, when the folder is still in the state `before` was found in up to that write (so
// that the new newest id is `before`'s or this one). Never fails a recording: without a note
// the next one lists the folder.
void remember_own_change(const std::filesystem::path& workspace_root, const NewestChange& before,
                         const std::optional<ChangesFolderStamp>& just_before_write, std::string_view change_id);

// The folder's current state; none when it is missing or cannot be looked at.
std::optional<ChangesFolderStamp> changes_folder_stamp(const std::filesystem::path& workspace_root);

}  // namespace tessak
