// tessak-label: threaded

// A notes folder in a team folder, which another member keeps exchanging with a link of their own
// to a private folder of the owner's while the note and runbook commands run on it, hundreds of
// times: whichever of the two each command meets when it opens the notes folder, it works in that
// one folder to the end. Nothing of the private folder is written, created, removed or renamed,
// no answer or notice carries its names or text, nothing of it is recorded or copied into another
// workspace; and every command either does its work inside the notes folder or answers an error.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/encoding/base64.hpp"
#include "common/files.hpp"
#include "notebook/objects.hpp"
#include "support/owner_files.hpp"
#include "support/swapping_member.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_process.hpp"
#include "support/text_file.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using tessak::testing::SwappingMember;
using tessak::testing::TempDir;
using tessak::testing::TesthostProcess;
using tessak::testing::write_text_file;

// Every entry below a folder with its type and mode: with files_with_modes (which sees only
// files), what tells that nothing was made, removed or renamed there.
std::map<std::string, std::string> entries_below(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    out[entry.path().lexically_relative(folder).string()] = std::to_string(info.st_mode);
  }
  return out;
}

// The owner's private folder: the names the commands use in the notes folder are there too, so
// that any step that reached it would show; each text is marked and some names are its alone.
const std::map<std::string, std::string> kPrivateFiles = {
    {"a.md", "PRIVATE a [[owner-secret]]"},
    {"b.md", "PRIVATE b"},
    {"owner-secret.md", "PRIVATE owner secret nginx [[a]]"},
    {"sub/a.md", "PRIVATE sub"},
    {"attachments/pic.png", "PRIVATE picture"},
    {"attachments/owner-photo.png", "PRIVATE photo"},
    {".tessak/graphs/g.json", R"({"name":"PRIVATE graph"})"},
    {".tessak/graphs/owner-graph.json", R"({"name":"PRIVATE owner graph"})"},
    {".tessak/diagrams/d.json", R"({"name":"PRIVATE diagram"})"},
    {"Runbooks/rb.md", "# PRIVATE runbook nginx\n"},
    {"Runbooks/owner-runbook.md", "# PRIVATE owner runbook nginx\n"},
};

struct Family {
  const char* name;
  // One round of calls: a command and its arguments, "{N}" standing for the notes folder.
  std::vector<std::pair<std::string, Json>> round;
};

std::ostream& operator<<(std::ostream& out, const Family& family) { return out << family.name; }

// A team folder (open to every member) holding the notes folder, the owner's private folder beside
// it, and a test host whose active workspace records the notes folder's changes.
class TeamNotesFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "another member of the team folder needs root";
    // The member must reach the team folder, and write into it.
    fs::permissions(dir_.path(), fs::perms(0755));
    fs::create_directories(team_);
    fs::permissions(team_, fs::perms(0777));
    notes_ = fs::canonical(team_) / "notes";
    N = notes_.string();

    fs::create_directories(private_);
    fs::permissions(private_, fs::perms(0700));
    for (const auto& [name, text] : kPrivateFiles) {
      write_text_file(private_ / name, text);
      fs::permissions(private_ / name, fs::perms(name.ends_with(".md") ? 0600 : 0640));
    }

    write_text_file(notes_ / "a.md", "inside a [[b]]");
    write_text_file(notes_ / "b.md", "inside b");
    fs::create_directories(notes_ / "sub");
    write_text_file(notes_ / "attachments" / "pic.png", "inside picture");
    write_text_file(notes_ / ".tessak" / "graphs" / "g.json", R"({"name":"inside graph"})");
    write_text_file(notes_ / ".tessak" / "diagrams" / "d.json", R"({"name":"inside diagram"})");
    write_text_file(notes_ / "Runbooks" / "rb.md", "# Inside runbook nginx\n");
    write_text_file(dir_ / "picked" / "import.md", "picked note");
    write_text_file(dir_ / "picked" / "photo.png", "picked photo");

    // Another workspace to share runbooks into; the notes folder's own stays the active one.
    const std::string home_id = host_.call("workspace_info").value["id"];
    const auto target =
        host_.call("workspace_create", Json({{"name", "Target"}, {"rootPath", (dir_ / "target").string()}}).dump());
    ASSERT_TRUE(target.ok) << target.raw;
    target_id_ = target.value["id"];
    target_notes_ = target.value["notesPath"].get<std::string>();
    ASSERT_TRUE(host_.call("workspace_switch", Json({{"workspaceId", home_id}}).dump()).ok);

    // A thread to reply to and resolve.
    const auto threads = call("runbooks_comment_add",
                              {{"id", "{N}/Runbooks/rb.md"}, {"anchorText", "x"}, {"body", "b"}, {"author", "me"}});
    ASSERT_TRUE(threads.ok) << threads.raw;
    thread_id_ = threads.value[0]["id"];
  }

  // In a text, "{N}" stands for the notes folder, "{T}" for the thread made in SetUp, "{W}" for the
  // other workspace and "{P}" for the folder of files the user picks to import.
  Json filled(const Json& value) const {
    if (value.is_object()) {
      Json out = Json::object();
      for (const auto& [key, inner] : value.items()) out[key] = filled(inner);
      return out;
    }
    if (!value.is_string()) return value;
    std::string text = value.get<std::string>();
    for (const auto& [mark, by] : {std::pair<std::string, std::string>{"{N}", N}, {"{T}", thread_id_},
                                   {"{W}", target_id_}, {"{P}", (dir_ / "picked").string()}}) {
      for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size())) {
        text.replace(at, mark.size(), by);
      }
    }
    return text;
  }

  TesthostProcess::Reply call(const std::string& command, const Json& args) {
    Json full = filled(args);
    full["root"] = N;
    return host_.call(command, full.dump());
  }

  // What would show that something of the private folder came out: its texts (and as the data
  // addresses of images carry them) and the names only it has.
  std::vector<std::string> private_marks() const {
    // The names it alone has that no command here asks for by name.
    std::vector<std::string> marks = {"PRIVATE", "owner-secret", "owner-graph", "owner-runbook",
                                      private_.filename().string()};
    for (const auto& [name, text] : kPrivateFiles) {
      marks.push_back(encode_base64({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
    }
    return marks;
  }

  void expect_nothing_private_in(const std::string& text, const std::string& what) const {
    for (const auto& mark : private_marks()) {
      EXPECT_EQ(text.find(mark), std::string::npos) << what << " carries " << mark << ": " << text;
    }
  }

  TempDir dir_;
  fs::path team_ = dir_ / "team";
  fs::path private_ = dir_ / "owner-private";
  fs::path notes_;
  std::string N;
  std::string target_id_;
  fs::path target_notes_;
  std::string thread_id_;
  TesthostProcess host_{tessak::testing::isolated_environment(dir_)};
};

class NotesFolderSwaps : public TeamNotesFolder, public ::testing::WithParamInterface<Family> {};

TEST_P(NotesFolderSwaps, EachCommandWorksInTheFolderItOpenedOrAnswersAnError) {
  const auto& family = GetParam();
  const auto files_before = tessak::testing::files_with_modes(private_);
  const auto entries_before = entries_below(private_);
  constexpr int kCalls = 240;
  // One round of the family's calls, each checked whatever it met; answers how many worked.
  const auto run_round = [&] {
    int succeeded = 0;
    for (const auto& [command, args] : family.round) {
      const auto reply = call(command, args);
      if (reply.ok) ++succeeded;
      expect_nothing_private_in(reply.raw, command);
      // A path answered is one of the notes folder (or, for a share, of the other workspace's).
      if (reply.ok && reply.value.is_string() && reply.value.get<std::string>().starts_with('/')) {
        const std::string answered = reply.value;
        EXPECT_TRUE(answered.starts_with(N + "/") || answered.starts_with(target_notes_.string() + "/"))
            << command << " answered " << answered;
      }
    }
    return succeeded;
  };
  {
    SwappingMember member(notes_, private_);
    for (int calls = 0; calls < kCalls; calls += static_cast<int>(family.round.size())) run_round();
    EXPECT_GT(member.exchanges(), 0);
  }
  EXPECT_GT(run_round(), 0) << "once the member stops, no command of the round works in the notes folder";
  EXPECT_EQ(tessak::testing::files_with_modes(private_), files_before);
  EXPECT_EQ(entries_below(private_), entries_before);

  // Recorded only of the notes folder, and copied only from it.
  const auto changes = host_.call("notebook_changes", R"({"limit":500})");
  ASSERT_TRUE(changes.ok) << changes.raw;
  expect_nothing_private_in(changes.raw, "the change log");
  for (const auto& change : changes.value) {
    for (const auto& [name, text] : kPrivateFiles) {
      EXPECT_NE(change["contentHash"], "sha256:" + sha256_hex(text)) << change.dump();
    }
  }
  if (fs::exists(target_notes_ / "Runbooks")) {
    for (const auto& copy : fs::directory_iterator(target_notes_ / "Runbooks")) {
      expect_nothing_private_in(read_file_text(copy.path()).value_or(""), copy.path().string());
    }
  }
  for (const auto& line : host_.other_lines()) expect_nothing_private_in(line, "a line of the host");
  for (const auto& event : host_.events_named("notes://left-out")) expect_nothing_private_in(event.dump(), "a notice");
}

INSTANTIATE_TEST_SUITE_P(
    Families, NotesFolderSwaps,
    ::testing::Values(
        Family{"NotesWrittenCreatedMovedAndDeleted",
               {{"notes_write", {{"path", "{N}/a.md"}, {"content", "inside a, again"}}},
                {"notes_create", {{"parent", "{N}/sub"}, {"name", "a"}}},
                {"notes_delete", {{"path", "{N}/sub/a.md"}}},
                {"notes_create_folder", {{"parent", "{N}"}, {"name", "f"}}},
                {"notes_delete", {{"path", "{N}/f"}}},
                {"notes_rename", {{"path", "{N}/b.md"}, {"newName", "c"}}},
                {"notes_rename", {{"path", "{N}/c.md"}, {"newName", "b"}}},
                {"notes_move", {{"path", "{N}/a.md"}, {"destDir", "{N}/sub"}}},
                {"notes_move", {{"path", "{N}/sub/a.md"}, {"destDir", "{N}"}}}}},
        Family{"NotesReadListedAndLinked",
               {{"notes_read", {{"path", "{N}/a.md"}}},
                {"notes_read", {{"path", "{N}/owner-secret.md"}}},
                {"notes_tree", Json::object()},
                {"notes_links", Json::object()},
                {"notes_asset_data_url", {{"src", "attachments/pic.png"}}},
                {"notes_asset_data_url", {{"src", "owner-photo.png"}}}}},
        Family{"GraphsAndDiagrams",
               {{"notes_graphs_list", Json::object()},
                {"notes_graph_read", {{"id", "g"}}},
                {"notes_graph_read", {{"id", "owner-graph"}}},
                {"notes_graph_write", {{"id", "g"}, {"content", R"({"name":"inside graph, again"})"}}},
                {"notes_graph_create", {{"name", "Map"}}},
                {"notes_graph_delete", {{"id", "map"}}},
                {"notes_diagrams_list", Json::object()},
                {"notes_diagram_read", {{"id", "d"}}}}},
        Family{"FilesImportedAndImagesSaved",
               {{"notes_import", {{"srcPath", "{P}/import.md"}, {"destDir", nullptr}}},
                {"notes_import", {{"srcPath", "{P}/import.md"}, {"destDir", "{N}/sub"}}},
                {"notes_import_image", {{"srcPath", "{P}/photo.png"}}},
                {"notes_save_image", {{"bytes", {1, 2, 3}}, {"ext", "png"}}}}},
        Family{"RunbooksWrittenReadSearchedAndShared",
               {{"runbooks_read", {{"id", "{N}/Runbooks/rb.md"}}},
                {"runbooks_save", {{"id", "{N}/Runbooks/rb.md"}, {"content", "# Inside runbook nginx, again\n"}}},
                {"runbooks_create", {{"folder", "Runbooks"}, {"title", "rb"}}},
                {"runbooks_delete", {{"id", "{N}/Runbooks/rb-1.md"}}},
                {"runbooks_search", {{"folder", "Runbooks"}, {"query", "nginx"}}},
                {"runbooks_related", {{"id", "{N}/Runbooks/rb.md"}, {"folder", "Runbooks"}}},
                {"runbooks_entities", {{"id", "{N}/Runbooks/rb.md"}}},
                {"runbooks_share_to_workspace",
                 {{"id", "{N}/Runbooks/rb.md"}, {"targetWorkspaceId", "{W}"}, {"folder", "Runbooks"}}}}},
        Family{"CommentThreads",
               {{"runbooks_comments", {{"id", "{N}/Runbooks/rb.md"}}},
                {"runbooks_comment_add",
                 {{"id", "{N}/Runbooks/rb.md"}, {"anchorText", "x"}, {"body", "b"}, {"author", "me"}}},
                {"runbooks_comment_reply",
                 {{"id", "{N}/Runbooks/rb.md"}, {"threadId", "{T}"}, {"body", "r"}, {"author", "me"}}},
                {"runbooks_comment_resolve",
                 {{"id", "{N}/Runbooks/rb.md"}, {"threadId", "{T}"}, {"resolved", true}}}}}),
    [](const ::testing::TestParamInfo<Family>& info) { return std::string(info.param.name); });

// The same place holding a link of the owner's own (or the superuser's) to the private folder:
// that one leads where the owner meant it to, and the commands work there; the other member's
// link is refused, naming it.
TEST_F(TeamNotesFolder, TheOwnersOwnLinkThereIsFollowedAndTheMembersIsRefused) {
  fs::rename(notes_, team_ / "notes.real");
  fs::create_directory_symlink(private_, notes_);
  const auto read = call("notes_read", {{"path", "{N}/owner-secret.md"}});
  ASSERT_TRUE(read.ok) << read.raw;
  EXPECT_EQ(read.value, kPrivateFiles.at("owner-secret.md"));
  const auto saved = call("notes_write", {{"path", "{N}/b.md"}, {"content", "the owner's own"}});
  EXPECT_TRUE(saved.ok) << saved.raw;
  EXPECT_EQ(read_file_text(private_ / "b.md").value(), "the owner's own");

  ASSERT_EQ(::lchown(notes_.c_str(), 65534, 65534), 0);
  EXPECT_EQ(call("notes_read", {{"path", "{N}/owner-secret.md"}}).error(),
            "io error: refusing to follow the symbolic link " + N);
}

}  // namespace
}  // namespace tessak
