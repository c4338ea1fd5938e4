// tessak-label: threaded

// The page asks once for the notes folder of a workspace in a team folder and then hands that
// path back with every notes and runbook command. Another member who later swaps the folder for
// a link to a folder of the owner's elsewhere leads none of those commands there, however the
// path is spelt; the owner's own link in its place is followed.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/owner_files.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_answer.hpp"
#include "support/testhost_process.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::answer_of;
using testing::files_with_modes;
using testing::TempDir;
using testing::TesthostProcess;

struct NotesCall {
  const char* command;
  ordered_json args;
};

TEST(NotesRootInATeamFolder, ALinkSwappedInByAnotherUserIsRefusedByEveryCommandThatNamesTheRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
  TempDir dir;
  const fs::path team = dir / "shared" / "team";
  fs::create_directories(team);
  ASSERT_EQ(::chmod(team.c_str(), 0777), 0);
  const fs::path own = fs::canonical(dir.path()) / "home" / "private";
  fs::create_directories(own / "Runbooks");
  std::ofstream(own / "secret.md") << "the owner's own note";
  std::ofstream(own / "Runbooks" / "incident.md") << "# Frobnicator down\n\nrestart the frobnicator";
  ASSERT_EQ(::chmod((own / "secret.md").c_str(), 0600), 0);

  TesthostProcess host(testing::isolated_environment(dir));
  answer_of(host, "workspace_create", {{"name", "Team"}, {"rootPath", team.string()}});
  const std::string root = answer_of(host, "notes_root", {{"custom", nullptr}}).get<std::string>();
  answer_of(host, "notes_write", {{"root", root}, {"path", root + "/ops.md"}, {"content", "restart"}});

  fs::remove_all(root);
  fs::create_directory_symlink(own, root);
  ASSERT_EQ(::lchown(root.c_str(), 65534, 65534), 0);
  const auto own_before = files_with_modes(own);

  const std::string secret = root + "/secret.md";
  std::vector<NotesCall> calls;
  for (const std::string& spelt : {root, root + "/", root + "/.", root + "/Runbooks/.."}) {
    calls.push_back({"notes_write", {{"root", spelt}, {"path", secret}, {"content", "overwritten"}}});
    calls.push_back({"notes_read", {{"root", spelt}, {"path", secret}}});
  }
  calls.push_back({"notes_create", {{"root", root}, {"parent", root}, {"name", "planted"}}});
  calls.push_back({"notes_create_folder", {{"root", root}, {"parent", root}, {"name", "planted"}}});
  calls.push_back({"notes_tree", {{"root", root}}});
  calls.push_back({"notes_links", {{"root", root}}});
  calls.push_back({"runbooks_search", {{"root", root}, {"folder", "Runbooks"}, {"query", "frobnicator"}}});
  calls.push_back({"runbooks_read", {{"root", root}, {"id", root + "/Runbooks/incident.md"}}});
  calls.push_back({"notes_root", {{"custom", root}}});
  calls.push_back({"workspace_info", {{"notesVaultPath", root + "/"}}});
  for (const NotesCall& call : calls) {
    const auto answered = host.call(call.command, call.args.dump());
    EXPECT_EQ(answered.error(), "io error: refusing to follow the symbolic link " + root)
        << call.command << " " << call.args.dump();
  }
  EXPECT_EQ(files_with_modes(own), own_before);
  EXPECT_FALSE(fs::exists(own / "planted.md"));
  EXPECT_FALSE(fs::exists(own / "planted"));

  ASSERT_EQ(::lchown(root.c_str(), ::geteuid(), ::getegid()), 0);
  EXPECT_EQ(answer_of(host, "notes_read", {{"root", root}, {"path", secret}}), "the owner's own note");
  EXPECT_EQ(host.finish(), 0) << host.stderr_text();
}

}  // namespace
}  // namespace tessak
