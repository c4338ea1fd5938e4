#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "common/json/record.hpp"
#include "common/root_folder.hpp"
#include "common/time.hpp"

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

// A look at the folder's state, taken before its names are read.
struct ChangesFolderLook {
  // None when the folder is missing or cannot be looked at.
  std::optional<ChangesFolderStamp> stamp;
  // Whether any change of the folder after the look is sure to give it another stamp: a file
  // system stamps a change with a coarse clock, so a change within the same tick as the
  // stamp's times would leave them as they are. A missing folder is settled: whatever makes it
  // gives a stamp.
  bool settled = false;
};

// `clock` is read before the folder: coarse_now in the program, whose reading no later change
// of the folder is stamped before.
ChangesFolderLook look_at_changes_folder(const RootFolder& workspace_root, const Clock& clock);

// The folder's current state, below the workspace folder held open; none when it is missing,
// cannot be looked at or is reached through a link.
std::optional<ChangesFolderStamp> changes_folder_stamp(const RootFolder& workspace_root);

}  // namespace tessak
