// tessak-label: threaded

// Two installations, each with its own home and key store, on one team workspace folder, making
// new runbooks, graphs, diagrams and shared copies of one name at the same moment. A new item
// never replaces another: the two answers always name two files, and each side's text stays in
// the file it was answered.
#include <filesystem>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/files.hpp"
#include "support/two_installations.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using testing::TesthostProcess;

// Enough rounds that the code which looked for a free name before writing lost a file in
// nearly every one; each round is a few commands.
constexpr int kRounds = 24;

class NewRunbooksRaceTesthost : public testing::TwoInstallationsOnOneFolder {
 protected:
  NewRunbooksRaceTesthost() : TwoInstallationsOnOneFolder("bo") {}

  // A makes the team workspace; B is approved as the operator "Bea". Each keeps the id and
  // notes folder of its own first workspace.
  void SetUp() override {
    home_a_ = info(a_);
    home_b_ = info(b_);
    call(a_, "workspace_create", {{"name", "Team"}, {"rootPath", root_.string()}});
    join_b("Bea", "operator");
    ASSERT_EQ(info(b_)["currentUserRole"], "operator");
    team_id_ = info(a_)["id"].get<std::string>();
    notes_ = notes_path(a_);
    ASSERT_EQ(notes_path(b_), notes_);
  }

  // The command sent to both installations at once; both replies.
  std::pair<TesthostProcess::Reply, TesthostProcess::Reply> at_once(const std::string& command, const Json& on_a,
                                                                    const Json& on_b) {
    const long sent_a = a_.send(command, on_a.dump());
    const long sent_b = b_.send(command, on_b.dump());
    return {a_.wait_reply(sent_a), b_.wait_reply(sent_b)};
  }

  static std::string text_at(const std::string& path) { return read_file_text(path).value_or("<missing>"); }
  static std::size_t files_in(const fs::path& folder) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) count += entry.is_regular_file() ? 1 : 0;
    return count;
  }

  Json home_a_;
  Json home_b_;
  std::string team_id_;
  std::string notes_;
};

// Both create the runbook of one title, then each saves its own text into the file it was
// answered.
TEST_F(NewRunbooksRaceTesthost, RunbooksCreatedAtOnceAreTwoFilesThatKeepBothTexts) {
  int one_file = 0;
  int lost = 0;
  for (int round = 0; round < kRounds; ++round) {
    const Json create = {{"root", notes_}, {"folder", "Runbooks"}, {"title", "Disk full " + std::to_string(round)}};
    const auto [created_a, created_b] = at_once("runbooks_create", create, create);
    ASSERT_TRUE(created_a.ok && created_b.ok) << created_a.raw << "\n" << created_b.raw;
    const std::string path_a = created_a.value;
    const std::string path_b = created_b.value;
    const std::string text_a = "# A's runbook " + std::to_string(round) + "\n";
    const std::string text_b = "# B's runbook " + std::to_string(round) + "\n";
    call(a_, "runbooks_save", {{"root", notes_}, {"id", path_a}, {"content", text_a}});
    call(b_, "runbooks_save", {{"root", notes_}, {"id", path_b}, {"content", text_b}});
    one_file += path_a == path_b ? 1 : 0;
    lost += (text_at(path_a) != text_a ? 1 : 0) + (text_at(path_b) != text_b ? 1 : 0);
  }
  EXPECT_EQ(one_file, 0) << "rounds of " << kRounds << " answered both with one file";
  EXPECT_EQ(lost, 0) << "runbooks of " << 2 * kRounds << " not at the path their side was answered";
  EXPECT_EQ(files_in(fs::path(notes_) / "Runbooks"), 2u * kRounds);
  EXPECT_EQ(a_.finish(), 0);
  EXPECT_EQ(b_.finish(), 0);
}

// Both create the graph (or diagram) of one name, then each writes its own document into the id
// it was answered.
TEST_F(NewRunbooksRaceTesthost, DocumentsCreatedAtOnceAreTwoFilesThatKeepBothTexts) {
  const struct {
    std::string kind;
    std::string folder;
  } kinds[] = {{"graph", "graphs"}, {"diagram", "diagrams"}};
  for (const auto& kind : kinds) {
    int one_id = 0;
    int lost = 0;
    for (int round = 0; round < kRounds / 2; ++round) {
      const Json create = {{"root", notes_}, {"name", "Incident map " + std::to_string(round)}};
      const auto [created_a, created_b] = at_once("notes_" + kind.kind + "_create", create, create);
      ASSERT_TRUE(created_a.ok && created_b.ok) << created_a.raw << "\n" << created_b.raw;
      const std::string id_a = created_a.value;
      const std::string id_b = created_b.value;
      const Json doc_a = {{"name", "A's map " + std::to_string(round)}};
      const Json doc_b = {{"name", "B's map " + std::to_string(round)}};
      const auto write = "notes_" + kind.kind + "_write";
      call(a_, write, {{"root", notes_}, {"id", id_a}, {"content", doc_a.dump()}});
      call(b_, write, {{"root", notes_}, {"id", id_b}, {"content", doc_b.dump()}});
      one_id += id_a == id_b ? 1 : 0;
      const auto file_of = [&](const std::string& id) { return notes_ + "/.tessak/" + kind.folder + "/" + id + ".json"; };
      lost += (text_at(file_of(id_a)) != doc_a.dump() ? 1 : 0) + (text_at(file_of(id_b)) != doc_b.dump() ? 1 : 0);
    }
    EXPECT_EQ(one_id, 0) << kind.kind << ": rounds of " << kRounds / 2 << " answered both with one id";
    EXPECT_EQ(lost, 0) << kind.kind << ": documents of " << kRounds << " not at the id their side was answered";
    EXPECT_EQ(files_in(fs::path(notes_) / ".tessak" / kind.folder), static_cast<std::size_t>(kRounds)) << kind.kind;
  }
  EXPECT_EQ(a_.finish(), 0);
  EXPECT_EQ(b_.finish(), 0);
}

// Each installation, back in its own workspace, shares a runbook of its own that has the same
// file name as the other's into the team workspace at the same moment.
TEST_F(NewRunbooksRaceTesthost, RunbooksSharedAtOnceAreTwoCopiesEachOfItsOwnSource) {
  call(a_, "workspace_switch", {{"workspaceId", home_a_["id"]}});
  call(b_, "workspace_switch", {{"workspaceId", home_b_["id"]}});
  const fs::path source_a = fs::path(home_a_["notesPath"].get<std::string>()) / "Runbooks";
  const fs::path source_b = fs::path(home_b_["notesPath"].get<std::string>()) / "Runbooks";
  int one_copy = 0;
  int lost = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::string name = "disk-full-" + std::to_string(round) + ".md";
    const std::string text_a = "# A's disk full " + std::to_string(round) + "\n";
    const std::string text_b = "# B's disk full " + std::to_string(round) + "\n";
    ASSERT_TRUE(write_file_atomic(source_a / name, text_a, 0640));
    ASSERT_TRUE(write_file_atomic(source_b / name, text_b, 0600));
    const auto share = [&](const Json& home, const fs::path& source) {
      return Json{{"root", home["notesPath"]},
                  {"id", (source / name).string()},
                  {"targetWorkspaceId", team_id_},
                  {"folder", "Runbooks"}};
    };
    const auto [shared_a, shared_b] =
        at_once("runbooks_share_to_workspace", share(home_a_, source_a), share(home_b_, source_b));
    ASSERT_TRUE(shared_a.ok && shared_b.ok) << shared_a.raw << "\n" << shared_b.raw;
    const std::string copy_a = shared_a.value;
    const std::string copy_b = shared_b.value;
    one_copy += copy_a == copy_b ? 1 : 0;
    lost += (text_at(copy_a) != text_a ? 1 : 0) + (text_at(copy_b) != text_b ? 1 : 0);
    // Each copy keeps its own source's permission bits.
    if (copy_a != copy_b) {
      EXPECT_EQ(fs::status(copy_a).permissions(), fs::perms(0640)) << copy_a;
      EXPECT_EQ(fs::status(copy_b).permissions(), fs::perms(0600)) << copy_b;
    }
  }
  EXPECT_EQ(one_copy, 0) << "rounds of " << kRounds << " answered both with one copy";
  EXPECT_EQ(lost, 0) << "copies of " << 2 * kRounds << " not holding their own source's text";
  EXPECT_EQ(files_in(fs::path(notes_) / "Runbooks"), 2u * kRounds);
  EXPECT_EQ(a_.finish(), 0);
  EXPECT_EQ(b_.finish(), 0);
}

}  // namespace
}  // namespace tessak
