// tessak-label: threaded

// The locks of a workspace where the file system locks otherwise than a local disk (a home or a
// shared folder on NFS, a share that takes no lock), or where another process holds one: the
// program starts, and every edit either holds or is refused; none ends start-up.
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/files.hpp"
#include "support/lock_holder.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_answer.hpp"
#include "support/testhost_process.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::answer_of;
using testing::TempDir;
using testing::TesthostProcess;

// The environment of a test host whose flock answers by `rule` (tests/programs/flock_rules.cpp).
std::vector<std::string> environment_with_flock_rule(const TempDir& home, const std::string& rule) {
  auto env = testing::isolated_environment(home);
  env.push_back("LD_PRELOAD=" TESSAK_FLOCK_RULES_PATH);
  env.push_back("TESSAK_FLOCK_RULE=" + rule);
  // Under ASan the preloaded library comes before the sanitizer's runtime, which it allows here.
  const char* asan = std::getenv("ASAN_OPTIONS");
  env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0");
  return env;
}

ordered_json manifest_at(const fs::path& root) {
  return ordered_json::parse(read_file_text(root / "tessak.workspace.json").value());
}

class WorkspaceLocksOnFileSystem : public ::testing::TestWithParam<const char*> {};

// "nfs": an exclusive lock on a file open only for reading is refused, as NFS does; "none": no
// lock is ever given.
TEST_P(WorkspaceLocksOnFileSystem, StartUpAndEveryManifestEditGoOn) {
  TempDir home;
  TempDir shared;
  TesthostProcess host(environment_with_flock_rule(home, GetParam()));
  const auto now = host.call("now_iso");
  ASSERT_TRUE(now.ok) << now.raw << "\n" << host.stderr_text();
  EXPECT_EQ(answer_of(host, "workspace_info", {{"notesVaultPath", nullptr}})["currentKeyEpoch"], 1);

  const fs::path root = shared / "team";
  answer_of(host, "workspace_create", {{"name", "Team"}, {"rootPath", root.string()}});
  const auto added = answer_of(host, "workspace_add_member", {{"displayName", "Bea"}, {"email", nullptr}, {"role", "reader"}});
  ASSERT_EQ(added.size(), 2u);
  const std::string bea = added.back()["id"];
  answer_of(host, "workspace_update_member_role", {{"memberId", bea}, {"role", "operator"}});
  EXPECT_EQ(manifest_at(root)["team"]["members"].back()["role"], "operator");
  answer_of(host, "workspace_remove_member", {{"memberId", bea}});
  const auto manifest = manifest_at(root);
  EXPECT_EQ(manifest["team"]["members"].size(), 1u);
  EXPECT_EQ(manifest["crypto"]["currentEpoch"], 2);

  const std::string notes = answer_of(host, "workspace_info", {{"notesVaultPath", nullptr}})["notesPath"];
  answer_of(host, "notes_write", {{"root", notes}, {"path", notes + "/first.md"}, {"content", "# First"}});
  EXPECT_EQ(answer_of(host, "notebook_changes", {{"limit", 10}}).size(), 1u);
  EXPECT_EQ(host.finish(), 0) << host.stderr_text();
}

INSTANTIATE_TEST_SUITE_P(Rules, WorkspaceLocksOnFileSystem, ::testing::Values("nfs", "none"));

// A process that holds the manifest's lock and never lets go (hung, or on another machine of the
// share) while a first start must write the manifest: the start goes on without the lock.
TEST(WorkspaceLocksHeld, AHeldManifestLockNeverEndsStartUp) {
  TempDir home;
  const auto env = testing::isolated_environment(home);
  const fs::path locks = home / "data" / "Tessak" / ".tessak" / "locks";
  fs::create_directories(locks);
  testing::LockHolder holder(locks / "manifest.lock");
  TesthostProcess host(env);
  const auto now = host.call("now_iso");
  ASSERT_TRUE(now.ok) << now.raw << "\n" << host.stderr_text();
  EXPECT_EQ(answer_of(host, "workspace_info", {{"notesVaultPath", nullptr}})["currentKeyEpoch"], 1);
  EXPECT_EQ(host.finish(), 0) << host.stderr_text();
}

// Two installations make a workspace in one empty folder at the same moment: both find no
// manifest there, then wait for the lock that a third process holds. One makes the workspace;
// the other is refused rather than replacing it (or becoming a reader of it).
TEST(WorkspaceLocksHeld, OnlyOneOfTwoSimultaneousCreationsInOneFolderHolds) {
  TempDir home_a;
  TempDir home_b;
  TempDir shared;
  const fs::path root = shared / "team";
  fs::create_directories(root / ".tessak" / "locks");
  TesthostProcess a(testing::isolated_environment(home_a));
  TesthostProcess b(testing::isolated_environment(home_b));

  auto holder = std::make_unique<testing::LockHolder>(root / ".tessak" / "locks" / "manifest.lock");
  const ordered_json args = {{"name", "Team"}, {"rootPath", root.string()}};
  const long sent_a = a.send("workspace_create", args.dump());
  const long sent_b = b.send("workspace_create", args.dump());
  // Each makes its device in the folder once past its check for a manifest, just before the lock.
  const auto both_waiting = [&] {
    std::error_code error;
    std::size_t devices = 0;
    for (auto it = fs::directory_iterator(root / ".tessak" / "devices", error); !error && it != fs::directory_iterator();
         ++it) {
      devices += it->path().extension() == ".json" ? 1 : 0;
    }
    return devices >= 2;
  };
  for (int i = 0; i < 1500 && !both_waiting(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(both_waiting());
  holder.reset();

  const auto reply_a = a.wait_reply(sent_a);
  const auto reply_b = b.wait_reply(sent_b);
  ASSERT_NE(reply_a.ok, reply_b.ok) << reply_a.raw << "\n" << reply_b.raw;
  EXPECT_EQ((reply_a.ok ? reply_b : reply_a).error(), "workspace manifest already exists in this folder");
  const auto& made = reply_a.ok ? reply_a : reply_b;
  EXPECT_EQ(manifest_at(root)["id"], made.value["id"]);
}

}  // namespace
}  // namespace tessak
