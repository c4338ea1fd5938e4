#include "notebook/own_changes.hpp"

#include <chrono>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "notebook/notebook_change.hpp"
#include "notebook/notebook_paths.hpp"
#include "support/held_folder.hpp"
#include "support/isolated_home.hpp"
#include "support/still_clock.hpp"
#include "support/temp_dir.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kOwn = "dev_00000000000000000000000000000001";
constexpr std::string_view kOther = "dev_00000000000000000000000000000002";

std::string id(int n) { return fmt::format("chg_20260102030405{:03}_{:032x}", n % 1000, n); }

class OwnChanges : public ::testing::Test {
 protected:
  // A change file as any installation writes it into the (possibly shared) log.
  void put(const std::string& name, std::string_view device, const std::string& change_id) {
    NotebookChange change;
    change.format = std::string(kNotebookChangeFormat);
    change.change_id = change_id;
    change.workspace_id = "ws_1";
    change.device_id = std::string(device);
    change.author_member_id = "mem_1";
    change.kind = "note.upsert";
    change.path = "a.md";
    change.created_at = "2026-01-02T03:04:05.678+00:00";
    fs::create_directories(changes_);
    std::ofstream(changes_ / name) << notebook_change_file_text(change);
  }
  void put(int n, std::string_view device) { put(id(n) + ".json", device, id(n)); }
  void damage(int n) { std::ofstream(changes_ / (id(n) + ".json")) << "{}"; }

  std::vector<std::string> pending(const std::optional<std::string>& marker) {
    std::vector<std::string> ids;
    const auto changes = own_changes_after(root_, kOwn, marker, clock_.clock());
    EXPECT_TRUE(changes) << changes.error().text();
    for (const auto& change : changes.value_or(std::vector<NotebookChange>{})) ids.push_back(change.change_id);
    return ids;
  }
  std::optional<std::string> newest(const std::optional<std::string>& marker) {
    const auto found = newest_own_change_id(root_, kOwn, marker, clock_.clock());
    EXPECT_TRUE(found) << found.error().text();
    return found.value_or(std::nullopt);
  }

  testing::IsolatedHome home_;
  testing::TempDir dir_;
  // Stands still unless a test moves it: a folder is taken at its word only once its times lie
  // far enough behind it.
  testing::StillClock clock_;
  RootFolder root_ = testing::held_folder(dir_.path());
  fs::path changes_ = notebook_changes_dir(root_.path());
};

// On a shared folder the log holds this installation's few waiting changes among many of other
// devices; only the files after the marker are read, the others never again once looked at,
// and whatever arrives later, from any hand and with any id, is looked at.
TEST_F(OwnChanges, FindsThisDevicesChangesAfterTheMarkerAmongOthers) {
  for (int n = 0; n < 100; ++n) put(n, n == 10 || n == 40 ? kOwn : kOther);
  put(200, kOwn);
  EXPECT_EQ(pending(std::nullopt), (std::vector{id(10), id(40), id(200)}));
  EXPECT_EQ(pending(id(10)), (std::vector{id(40), id(200)}));
  EXPECT_EQ(newest(id(10)), id(200));

  // The history before the marker is never opened: a damaged file there does not matter.
  damage(5);
  EXPECT_EQ(pending(id(40)), std::vector{id(200)});
  // Another device's file after the marker, already looked at, is not opened again...
  damage(50);
  EXPECT_EQ(pending(id(40)), std::vector{id(200)});
  // ...until the names after the marker change: then every file there is read again.
  put(150, kOwn);
  const auto failed = own_changes_after(root_, kOwn, id(40), clock_.clock());
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().text().find("missing field"), std::string::npos) << failed.error().text();
  put(50, kOther);

  // A change arriving among the ids already looked at (a clock set back, a late copy), and one
  // after them, are both found; so is one of this device in a file not named by an id.
  EXPECT_EQ(pending(id(40)), (std::vector{id(150), id(200)}));
  put(1060, kOwn);
  put(300, kOwn);
  put("zz-by-hand.json", kOwn, id(70));
  EXPECT_EQ(pending(id(40)), (std::vector{id(1060), id(150), id(200), id(300), id(70)}));
  EXPECT_EQ(newest(id(300)), id(70));
}

// The newest change of this device: after the marker when there is one, else the marker's own,
// else read back from the marker (a marker that names another device's change).
TEST_F(OwnChanges, NewestOwnChangeWithOrWithoutOneAfterTheMarker) {
  EXPECT_EQ(newest(std::nullopt), std::nullopt);
  for (int n = 0; n < 20; ++n) put(n, n == 3 || n == 7 ? kOwn : kOther);
  EXPECT_EQ(newest(std::nullopt), id(7));
  EXPECT_EQ(newest(id(7)), id(7));
  EXPECT_EQ(newest(id(12)), id(7));
  EXPECT_EQ(newest(id(5)), id(7));
  EXPECT_EQ(newest(id(2)), id(7));
  EXPECT_EQ(pending(id(12)), std::vector<std::string>{});
  // A marker that went back before what was looked at last is looked at afresh.
  EXPECT_EQ(pending(id(1)), (std::vector{id(3), id(7)}));
}

// A folder that has stood unchanged for a while is taken at its word without being listed; a
// change arriving afterwards, even among the ids already looked at, changes it and is found.
TEST_F(OwnChanges, AChangeArrivingInASettledFolderIsFound) {
  for (int n = 0; n < 20; ++n) put(n, n == 3 ? kOwn : kOther);
  // More than the two seconds a file system's clock may lag behind.
  clock_.move_past_now(std::chrono::milliseconds(2100));
  EXPECT_EQ(pending(id(1)), std::vector{id(3)});
  damage(10);
  EXPECT_EQ(pending(id(1)), std::vector{id(3)});
  put(10, kOther);
  put(1005, kOwn);
  EXPECT_EQ(pending(id(1)), (std::vector{id(3), id(1005)}));
  EXPECT_EQ(newest(id(1)), id(1005));
}

}  // namespace
}  // namespace tessak
