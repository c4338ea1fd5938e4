#include "notebook/notebook_store.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/files.hpp"
#include "support/isolated_home.hpp"
#include "support/temp_dir.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kOther = "dev_00000000000000000000000000000002";

std::string id(int n) { return fmt::format("chg_20260102030405{:03}_{:032x}", n, n); }

NotebookChange change(const std::string& change_id, std::string_view device) {
  return parse_notebook_change(
             fmt::format(R"({{"format":"tessak.notebook.change.v1","changeId":"{}","workspaceId":"ws_1",)"
                         R"("deviceId":"{}","authorMemberId":"mem_1","parentHeads":[],"kind":"note.delete",)"
                         R"("path":"a.md","createdAt":"2026-01-02T03:04:05.678+00:00"}})",
                         change_id, device))
      .value();
}

class NotebookStoreRules : public ::testing::Test {
 protected:
  testing::IsolatedHome home_;
  testing::TempDir dir_;
  fs::path notebook_ = dir_ / ".tessak/notebook";
  NotebookStore store_{dir_.path()};
};

// Markers are saved only once what a pull stored is in place: a stored change counts as held
// from the start (it is not fetched again) but takes its name in the log, with its device's
// head, before the markers are saved; a failure to save them is the commit's.
TEST_F(NotebookStoreRules, TheMarkersAreSavedOnlyOnceWhatWasStoredIsInPlace) {
  const auto file = notebook_ / "changes" / (id(1) + ".json");
  ASSERT_TRUE(store_.log_pulled_change(change(id(1), kOther), false));
  EXPECT_TRUE(store_.holds_change(id(1)));
  EXPECT_FALSE(fs::exists(file));
  bool saved = false;
  ASSERT_TRUE(store_.commit([&]() -> Status {
    saved = true;
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(fs::exists(notebook_ / "heads" / (std::string(kOther) + ".json")));
    return {};
  }));
  EXPECT_TRUE(saved);
  EXPECT_FALSE(store_.has_uncommitted_heads());
  EXPECT_FALSE(store_.commit([]() -> Status { return fail(AppError::io("disk full")); }));
}

// What a shared state file's push marker names decides whose state it is: only a change of the
// log that this installation recorded, never a file that the marker leads to outside the log.
TEST_F(NotebookStoreRules, OnlyAChangeOfTheLogRecordedHereIsThisInstallations) {
  const auto own = store_.installation_device_id().value();
  ASSERT_TRUE(store_.log_pulled_change(change(id(1), own), false));
  ASSERT_TRUE(store_.log_pulled_change(change(id(2), kOther), false));
  ASSERT_TRUE(store_.commit([]() -> Status { return {}; }));
  ASSERT_TRUE(write_file_atomic(notebook_ / "escaped.json", notebook_change_file_text(change(id(3), own))));
  EXPECT_TRUE(store_.recorded_here(id(1)).value());
  for (const auto& marker : {id(2), id(4), std::string("../escaped"), std::string("..\\escaped")})
    EXPECT_FALSE(store_.recorded_here(marker).value()) << marker;
}

}  // namespace
}  // namespace tessak
