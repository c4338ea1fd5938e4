// tessak-label: threaded

// Links and stray bytes that anyone who can write into a shared workspace folder can plant in
// the notebook's history, through the test host against the loopback test relay: an object
// that is not what its change recorded never leaves the device, and a link where a pulled
// change's file goes is neither taken for the change nor read.
#include <algorithm>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/files.hpp"
#include "notebook/objects.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_process.hpp"
#include "sync/test_relay.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::TempDir;
using testing::TesthostProcess;
using testing::TestRelay;

class SharedFolderLinks : public ::testing::Test {
 protected:
  TempDir dir_;
  TestRelay relay_;
  TesthostProcess host_{testing::isolated_environment(dir_, "tester", "laptop-a")};

  fs::path workspace() const { return dir_ / "data" / "Tessak"; }
  fs::path notebook() const { return workspace() / ".tessak" / "notebook"; }
  fs::path notes() const { return dir_ / "home" / "Tessak Notes"; }
  fs::path object_of(const std::string& content) const { return notebook() / "objects" / ("obj_" + sha256_hex(content)); }

  void SetUp() override { fs::create_directories(dir_ / "outside"); }

  std::string workspace_id() {
    return host_.call("workspace_info", R"({"notesVaultPath":null})").value["id"].get<std::string>();
  }
  void write_and_record(const std::string& path, const std::string& text) {
    ASSERT_TRUE(write_file_atomic(notes() / path, text));
    ASSERT_TRUE(host_.call("notebook_snapshot", R"({"root":""})").ok);
  }
  ordered_json synced() {
    const auto reply =
        host_.call("notebook_sync_run", ordered_json{{"relayUrl", relay_.url()}, {"token", "secret-token"}}.dump());
    EXPECT_TRUE(reply.ok) << reply.raw;
    return reply.value;
  }
  std::size_t requests_of(const std::string& method) {
    const auto requests = relay_.requests();
    return static_cast<std::size_t>(
        std::ranges::count_if(requests, [&](const TestRelay::Request& r) { return r.method == method; }));
  }
};

// A stand-in for a key of the user's: planted behind a link at an object of the log, or copied
// over it, it used to go out sealed with the workspace key, to every member, and the run said
// "idle". Now the change it stands for fails, naming the file, nothing of the log leaves, and
// once the object is whole again everything goes.
TEST_F(SharedFolderLinks, AnObjectThatIsNotWhatItsChangeRecordedNeverLeaves) {
  const std::string secret = "-----BEGIN OPENSSH PRIVATE KEY-----\nnot for the relay\n";
  ASSERT_TRUE(write_file_atomic(dir_ / "outside" / "id_ed25519", secret));
  write_and_record("first.md", "first note");
  write_and_record("second.md", "second note");
  const auto object = object_of("first note");
  ASSERT_TRUE(fs::is_regular_file(object));

  struct Case {
    const char* name;
    bool link;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"a link to a file outside the workspace", true,
       "io error: refusing to follow the symbolic link " + object.string()},
      {"other bytes in the object's place", false,
       "io error: " + object.string() + " does not hold the content that the change of first.md records"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(object);
    if (c.link) fs::create_symlink(dir_ / "outside" / "id_ed25519", object);
    else ASSERT_TRUE(write_file_atomic(object, secret));
    relay_.clear_requests();

    const auto report = synced();
    EXPECT_EQ(report["state"], "error") << report.dump();
    EXPECT_EQ(report["message"], "the change of first.md was not pushed, nor the 1 change after it: " + c.reason);
    EXPECT_EQ(report["pushedChanges"], 0);
    EXPECT_EQ(report["pushedObjects"], 0);
    EXPECT_EQ(requests_of("PUT"), 0u) << "no object, and no head naming changes that did not go out";
    EXPECT_EQ(requests_of("POST"), 0u);
    EXPECT_TRUE(relay_.store(workspace_id()).objects.empty());
    EXPECT_EQ(read_file_text(dir_ / "outside" / "id_ed25519").value(), secret);
  }

  fs::remove(object);
  ASSERT_TRUE(write_file_atomic(object, "first note"));
  const auto report = synced();
  EXPECT_EQ(report["state"], "idle") << report.dump();
  EXPECT_EQ(report["pushedChanges"], 2);
  EXPECT_EQ(report["pushedObjects"], 2);
  EXPECT_EQ(relay_.store(workspace_id()).changes.size(), 2u);
}

// A link where the file of a change that the relay lists goes used to pass for the change
// (its file "existed"), and every later run then failed reading what it led to. The link is
// now neither taken for the change nor read: the pulled record takes its place. A folder in the
// place of another change's file, which no record can replace, makes that change wait with a
// reason naming the path, while the others apply; once it is gone, the next run applies it.
TEST_F(SharedFolderLinks, ALinkAtAListedChangeFileIsReplacedByThePulledRecord) {
  write_and_record("first.md", "first note");
  write_and_record("second.md", "second note");
  ASSERT_EQ(synced()["pushedChanges"], 2);
  const auto listed = relay_.store(workspace_id()).changes;
  ASSERT_EQ(listed.size(), 2u);
  // The same workspace on a second device with an empty notes folder.
  fs::rename(notebook(), dir_ / "device-a-notebook");
  fs::rename(notes(), dir_ / "device-a-notes");
  fs::create_directories(notes());

  const std::string elsewhere = "not a change of anybody's";
  ASSERT_TRUE(write_file_atomic(dir_ / "outside" / "planted.txt", elsewhere));
  fs::create_directories(notebook() / "changes");
  const auto linked = notebook() / "changes" / (listed[0].first + ".json");
  fs::create_symlink(dir_ / "outside" / "planted.txt", linked);
  const auto in_the_way = notebook() / "changes" / (listed[1].first + ".json");
  fs::create_directories(in_the_way);
  // The log's readers do not take the link for a change either.
  const auto before = host_.call("notebook_changes", R"({"limit":500})");
  ASSERT_TRUE(before.ok) << before.raw;
  EXPECT_EQ(before.value.size(), 0u);

  const auto report = synced();
  EXPECT_EQ(report["state"], "idle") << report.dump();
  EXPECT_EQ(report["message"], "1 pulled change pending, tried again at every run: " + in_the_way.string() +
                                   " is a folder, where the change's record goes");
  EXPECT_EQ(report["pulledChanges"], 1);
  EXPECT_EQ(report["appliedNotes"], 1);
  EXPECT_EQ(read_file_text(notes() / "first.md").value_or("<missing>"), "first note");
  ASSERT_FALSE(fs::is_symlink(linked));
  EXPECT_EQ(ordered_json::parse(read_file_text(linked).value())["changeId"], listed[0].first);
  EXPECT_EQ(read_file_text(dir_ / "outside" / "planted.txt").value(), elsewhere);

  fs::remove(in_the_way);
  const auto next = synced();
  EXPECT_EQ(next["state"], "idle") << next.dump();
  EXPECT_EQ(next["message"], nullptr);
  EXPECT_EQ(next["pulledChanges"], 1);
  EXPECT_EQ(read_file_text(notes() / "second.md").value_or("<missing>"), "second note");
  EXPECT_EQ(synced()["pulledChanges"], 0);
  EXPECT_EQ(host_.call("notebook_changes", R"({"limit":500})").value.size(), 2u);
}

}  // namespace
}  // namespace tessak
