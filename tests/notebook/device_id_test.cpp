/*
 * Tests how notebook_device_id picks the id under which this installation records notebook
 * changes. The fixture writes a workspace manifest and device files under the folder's .tessak
 * directory inside an isolated home. Pointing XDG_DATA_HOME at another folder gives a second
 * installation's application data on the same shared folder.
 */
#include "notebook/device_id.hpp"

#include <gtest/gtest.h>

#include "common/files.hpp"
#include "support/held_folder.hpp"
#include "support/isolated_home.hpp"
#include "workspace/workspace.hpp"
#include "workspace/manifest.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;

class NotebookDeviceId : public ::testing::Test {
 protected:
  void make_workspace(const std::string& kind = "local_folder") {
    auto manifest = new_manifest("Team");
    manifest.storage.kind = kind;
    ASSERT_TRUE(write_manifest(root_, manifest));
  }
  // Registers a device by file name under .tessak/devices, with an empty JSON object as content.
  void add_device(const std::string& name) { ASSERT_TRUE(write_file_atomic(root_ / ".tessak/devices" / name, "{}")); }
  std::string shared_id() { return read_file_text(root_ / ".tessak/notebook/local-device-id").value_or(""); }
  // As an opening of the folder finds it: whose the folder is, from its manifest.
  std::string device_id() const {
    const auto root = testing::held_folder(root_);
    return notebook_device_id(root, NotebookFolderOwner{shared_folder_workspace_id(root)}).value();
  }

  testing::IsolatedHome home_;
  fs::path root_ = home_.dir() / "shared" / "team";
};

TEST_F(NotebookDeviceId, EachInstallationOfASharedFolderHasItsOwn) {
  make_workspace();
  add_device("dev_aaaaaaaaaaaaaaaa.json");
  const auto first = device_id();
  EXPECT_EQ(shared_id(), first);
  EXPECT_EQ(device_id(), first);

  // Another installation (its own application-data folder) on the same folder.
  add_device("dev_bbbbbbbbbbbbbbbb.json");
  // With two device files and another application-data folder, this installation gets a fresh id
  // and keeps it on repeat, while the folder's local-device-id still holds the first.
  home_.env().set("XDG_DATA_HOME", (home_.dir() / "other-data").string());
  const auto second = device_id();
  EXPECT_NE(second, first);
  EXPECT_EQ(device_id(), second);
  EXPECT_EQ(shared_id(), first);
}

TEST_F(NotebookDeviceId, AnEarlierVersionsIdIsKeptWhileTheFolderHasOneDevice) {
  make_workspace();
  add_device("dev_aaaaaaaaaaaaaaaa.json");
  // local-secret.json lies beside the one dev_ file, yet the id already written in the folder's
  // file is kept.
  add_device("local-secret.json");
  ASSERT_TRUE(write_file_atomic(root_ / ".tessak/notebook/local-device-id", "dev_0123456789abcdef0123456789abcdef\n"));
  EXPECT_EQ(device_id(), "dev_0123456789abcdef0123456789abcdef");

  // The application-data workspace and a folder without a manifest keep the folder's file.
  fs::remove(root_ / "tessak.workspace.json");
  EXPECT_EQ(device_id(), "dev_0123456789abcdef0123456789abcdef");
  // Even with a second device and another application-data folder, a local_app_data workspace
  // keeps the folder's id.
  make_workspace("local_app_data");
  add_device("dev_bbbbbbbbbbbbbbbb.json");
  home_.env().set("XDG_DATA_HOME", (home_.dir() / "other-data").string());
  EXPECT_EQ(device_id(), "dev_0123456789abcdef0123456789abcdef");
}

}  // namespace
}  // namespace tessak
