// tessak-label: threaded

// The locks of a workspace where the file system locks otherwise than a local disk (a home or a
// shared folder on NFS, a share that takes no lock), or where another process holds one: the
// program starts, and every edit either holds or is refused; none ends start-up.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include <fmt/format.h>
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

// The umask of the test and the test hosts it starts, for as long as it lives.
class UmaskFor {
 public:
  explicit UmaskFor(mode_t mask) : before_(::umask(mask)) {}
  ~UmaskFor() { ::umask(before_); }
  UmaskFor(const UmaskFor&) = delete;
  UmaskFor& operator=(const UmaskFor&) = delete;

 private:
  mode_t before_;
};

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

struct SharedFolderCase {
  mode_t folder;
  bool old_lock_file;  // made 0644 by an earlier version before this one first locks
  mode_t lock_file;
};

void PrintTo(const SharedFolderCase& folder, std::ostream* out) {
  *out << fmt::format("folder {:o}, lock file {:o}", folder.folder, folder.lock_file);
}

class WorkspaceLocksBetweenUsers : public ::testing::TestWithParam<SharedFolderCase> {};

// Each member of a team folder runs the program as a user of their own (NFS team folders): the
// lock file is made with its creator's umask, yet every user who can write into the folder must
// be able to open it for writing, which NFS needs for the lock. Otherwise that user's edits run
// unlocked beside the creator's locked ones and adds and removals of members get lost.
TEST_P(WorkspaceLocksBetweenUsers, EveryoneWhoWritesTheFolderTakesItsManifestLock) {
  const UmaskFor usual(022);
  TempDir home;
  TempDir shared;
  // The other user must reach the folder through the test's private temporary one.
  fs::permissions(shared.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const fs::path root = shared / "team";
  const fs::path lock = root / ".tessak" / "locks" / "manifest.lock";
  fs::create_directories(root);
  ASSERT_EQ(::chmod(root.c_str(), GetParam().folder), 0);
  if (GetParam().old_lock_file) {
    fs::create_directories(lock.parent_path());
    std::ofstream{lock};
    ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);
  }
  TesthostProcess host(testing::isolated_environment(home));
  answer_of(host, "workspace_create", {{"name", "Team"}, {"rootPath", root.string()}});
  EXPECT_EQ(mode_of(lock), GetParam().lock_file);

  // Another user now holds the lock: the creator's edit waits for it, then is refused.
  if (::geteuid() != 0 || (GetParam().folder & S_IWOTH) == 0) return;
  auto other_user = std::make_unique<testing::LockHolder>(lock, testing::ProcessUser{65534, 65534});
  const ordered_json add = {{"displayName", "Bea"}, {"email", nullptr}, {"role", "reader"}};
  const auto refused = host.call("workspace_add_member", add.dump());
  ASSERT_FALSE(refused.ok) << refused.raw;
  EXPECT_NE(refused.error().find("being changed by another process"), std::string::npos) << refused.error();
  other_user.reset();
  EXPECT_EQ(answer_of(host, "workspace_add_member", add).size(), 2u);
  EXPECT_EQ(host.finish(), 0) << host.stderr_text();
}

INSTANTIATE_TEST_SUITE_P(Folders, WorkspaceLocksBetweenUsers,
                         ::testing::Values(SharedFolderCase{0777, false, 0666}, SharedFolderCase{0777, true, 0666},
                                           SharedFolderCase{0775, false, 0664}, SharedFolderCase{0755, false, 0644}),
                         [](const auto& info) {
                           return fmt::format("Folder{:o}{}", info.param.folder,
                                              info.param.old_lock_file ? "WithAnOldLockFile" : "");
                         });

// Whoever may write into the team folder can put at the lock file's place a second name (a hard
// link) of a private file of the owner's elsewhere: the owner's roster edits lock it as it is,
// never open it to every user.
TEST(WorkspaceLockFile, AHardLinkPlantedAtItsPlaceKeepsItsMode) {
  const UmaskFor usual(022);
  TempDir home;
  TempDir shared;
  const fs::path root = shared / "team";
  const fs::path lock = root / ".tessak" / "locks" / "manifest.lock";
  fs::create_directories(lock.parent_path());
  ASSERT_EQ(::chmod(root.c_str(), 0777), 0);
  const fs::path own = home / "id_ed25519";
  std::ofstream{own} << "the owner's key";
  ASSERT_EQ(::chmod(own.c_str(), 0600), 0);
  fs::create_hard_link(own, lock);

  TesthostProcess host(testing::isolated_environment(home));
  answer_of(host, "workspace_create", {{"name", "Team"}, {"rootPath", root.string()}});
  EXPECT_EQ(answer_of(host, "workspace_add_member", {{"displayName", "Bea"}, {"email", nullptr}, {"role", "reader"}})
                .size(),
            2u);
  EXPECT_EQ(mode_of(own), 0600u);
  EXPECT_EQ(read_file_text(own).value(), "the owner's key");
  EXPECT_EQ(host.finish(), 0) << host.stderr_text();
}

}  // namespace
}  // namespace tessak
