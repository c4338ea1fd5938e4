// tessak-label: threaded

// Pulled changes whose path no file system name can hold: refused like any other bad path,
// and the sync run, and the host, go on.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/files.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_answer.hpp"
#include "support/testhost_process.hpp"
#include "sync/test_relay.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::TempDir;
using testing::TesthostProcess;
using testing::TestRelay;

class IncomingPaths : public ::testing::Test {
 protected:
  TempDir dir_;
  TestRelay relay_;
  TesthostProcess host_{testing::isolated_environment(dir_, "tester", "laptop-a")};

  fs::path notebook() const { return dir_ / "data" / "Tessak" / ".tessak" / "notebook"; }
  fs::path notes() const { return dir_ / "home" / "Tessak Notes"; }

  ordered_json ok(const std::string& command, const ordered_json& args) { return testing::answer_of(host_, command, args); }
  ordered_json sync() { return ok("notebook_sync_run", {{"relayUrl", relay_.url()}, {"token", "secret-token"}}); }
};

// A member device that pushes two different notes for "x\0.md" made every other device's
// conflict-copy search spin: the name checked ("x") was not the name it built.
TEST_F(IncomingPaths, APathWithANulNeverApplies) {
  ASSERT_TRUE(write_file_atomic(notes() / "a.md", "one"));
  ASSERT_TRUE(write_file_atomic(notes() / "b.md", "two"));
  ok("notebook_snapshot", {{"root", ""}});
  for (const auto& entry : fs::directory_iterator(notebook() / "changes")) {
    auto change = ordered_json::parse(read_file_text(entry.path()).value());
    change["path"] = std::string("x\0.md", 5);
    ASSERT_TRUE(write_file_atomic(entry.path(), change.dump(2)));
  }
  EXPECT_EQ(sync()["pushedChanges"], 2);

  // The same workspace on a second device with an empty notes folder.
  fs::rename(notebook(), dir_ / "device-a-notebook");
  fs::rename(notes(), dir_ / "device-a-notes");
  fs::create_directories(notes());
  const auto pulled = sync();
  EXPECT_EQ(pulled["pulledChanges"], 2) << pulled.dump();
  EXPECT_EQ(pulled["appliedNotes"], 0) << pulled.dump();
  EXPECT_NE(pulled["message"].get<std::string>().find("invalid note path"), std::string::npos) << pulled.dump();
  EXPECT_TRUE(fs::is_empty(notes()));
  EXPECT_TRUE(host_.call("notebook_sync_status").ok);
}

}  // namespace
}  // namespace tessak
