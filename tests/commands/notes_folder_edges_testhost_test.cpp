// tessak-label: threaded

// Crafted names, links at the notes folder's own folders, leftovers of cut-short writes and file
// times beyond what the program's clock holds, through the test host: each refusal leaves
// everything outside the notes folder as it was, and the host answers the next command.
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>

#include <gtest/gtest.h>

#include "commands/notes_testhost_fixture.hpp"

namespace tessak {
namespace {

using tessak::testing::Json;
using tessak::testing::NotesHost;
using tessak::testing::picture_of;
using tessak::testing::Recorded;
using tessak::testing::TesthostProcess;
namespace fs = std::filesystem;

// Sets both the access and the modification time to the given whole second; AT_SYMLINK_NOFOLLOW
// makes a link take the times itself instead of its target, and a failed ASSERT here returns from
// this helper only, not from the calling test.
void set_modified(const fs::path& path, std::int64_t seconds_since_epoch) {
  const timespec times[2] = {{seconds_since_epoch, 0}, {seconds_since_epoch, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Whole seconds since the epoch, less 3600; the leftover tests treat a file with this time as
// stale and a freshly written one as not.
std::int64_t an_hour_ago() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count() - 3600;
}

// Three files outside the notes folder are planted and pictured before each test, and TearDown,
// which gtest runs even after a failed ASSERT, checks that the picture is unchanged.
class NotesFolderEdges : public NotesHost {
 protected:
  void SetUp() override {
    write(outside / "victim.json", "outside");
    write(outside / "victim.md", "outside");
    write(outside / "photo.png", "png");
    before_ = picture_of(outside);
  }
  void TearDown() override { EXPECT_EQ(picture_of(outside), before_); }

  // The host still answers after whatever came before.
  void expect_answering() { EXPECT_TRUE(call("notes_tree", {{"root", V}}).ok); }

  // The picture of the outside folder taken in SetUp.
  std::map<std::string, std::string> before_;
};

// A name holding a NUL byte is refused with one fixed message by every command that takes a name,
// a path or an id, and the refusals leave the notes folder and the log as they were.
TEST_F(NotesFolderEdges, ANulInANameIsRefusedLikeOneInAPath) {
  // Built with an explicit length of 2 so that the NUL is kept; from a plain literal the string
  // would end at the NUL and hold only "n".
  const std::string nul("n\0", 2);
  const std::string refusal = "io error: file name contained an unexpected NUL byte";
  write(notes_folder / "a.md", "a");
  // The NUL sits inside a full path here, and inside a bare name in the calls below.
  EXPECT_EQ(error("notes_read", with_root({{"path", V + "/" + nul + ".md"}})), refusal);
  // Twice: the second call used to search for a free name for ever.
  for (int i = 0; i < 2; ++i) {
    // Each name-taking command is refused on both passes, and the host is asked to answer after
    // each pass.
    EXPECT_EQ(error("notes_create", with_root({{"parent", V}, {"name", nul}})), refusal);
    EXPECT_EQ(error("notes_create_folder", with_root({{"parent", V}, {"name", nul}})), refusal);
    EXPECT_EQ(error("notes_rename", with_root({{"path", V + "/a.md"}, {"newName", nul}})), refusal);
    expect_answering();
  }
  // Graph and diagram ids and runbook ids go through the same refusal.
  EXPECT_EQ(error("notes_graph_write", with_root({{"id", nul}, {"content", "{}"}})), refusal);
  EXPECT_EQ(error("notes_diagram_read", with_root({{"id", nul}})), refusal);
  EXPECT_EQ(error("runbooks_save", with_root({{"id", V + "/" + nul + ".md"}, {"content", "x"}})), refusal);
  EXPECT_EQ(error("runbooks_comments", with_root({{"id", V + "/" + nul + ".md"}})), refusal);
  expect_answering();
  // Nothing was created and a.md was not renamed.
  EXPECT_EQ(picture_of(notes_folder), (std::map<std::string, std::string>{{"a.md", "a"}}));
  EXPECT_EQ(recorded(), std::vector<Recorded>{});
}

// With every candidate name in a folder taken, creating a note without a name ends with an error
// that names the folder, not with an endless search.
TEST_F(NotesFolderEdges, TheFreeNameSearchEndsWithAnErrorNamingTheFolder) {
  fs::create_directories(notes_folder / "full");
  write(notes_folder / "full" / "Untitled.md", "");
  // Untitled.md plus Untitled 1 to Untitled 4095 leaves 4096 names taken.
  for (int n = 1; n < 4096; ++n) write(notes_folder / "full" / ("Untitled " + std::to_string(n) + ".md"), "");
  EXPECT_EQ(error("notes_create", with_root({{"parent", V + "/full"}, {"name", ""}})),
            "io error: no free name left in the folder " + V + "/full");
  expect_answering();
  // At the root Untitled.md is still free, so the host names the new note that.
  EXPECT_EQ(ok("notes_create", with_root({{"parent", V}, {"name", ""}})), V + "/Untitled.md");
}

// A notes folder kept in git may carry a link at any of the program's own folders.
TEST_F(NotesFolderEdges, LinksAtDocumentFoldersLeadingOutAreRefused) {
  // Notes commands and comment commands refuse with different texts.
  const std::string notes_refusal = "path is outside the notes vault";
  const std::string comments_refusal = "path is outside the vault";
  write(notes_folder / "doc.md", "doc");
  // The comments folder must exist before the runbooks link can be made inside it; graphs and
  // diagrams need only .tessak, which this also creates.
  fs::create_directories(notes_folder / ".tessak" / "comments");
  // Each of these becomes a link to the outside folder, where victim.json, victim.md and photo.png
  // lie.
  for (const char* folder : {".tessak/graphs", ".tessak/diagrams", ".tessak/comments/runbooks", "attachments"}) {
    fs::create_directory_symlink(outside, notes_folder / folder);
  }
  for (const char* kind : {"graph", "diagram"}) {
    // Labels any failure with the kind, since graph and diagram commands share one naming pattern.
    SCOPED_TRACE(kind);
    const std::string k(kind);
    EXPECT_EQ(error("notes_" + k + "s_list", {{"root", V}}), notes_refusal);
    EXPECT_EQ(error("notes_" + k + "_read", with_root({{"id", "victim"}})), notes_refusal);
    EXPECT_EQ(error("notes_" + k + "_write", with_root({{"id", "victim"}, {"content", "{}"}})), notes_refusal);
    // An id with no file outside is refused too, not only one that would overwrite victim.json.
    EXPECT_EQ(error("notes_" + k + "_write", with_root({{"id", "fresh"}, {"content", "{}"}})), notes_refusal);
    EXPECT_EQ(error("notes_" + k + "_create", with_root({{"name", "victim"}})), notes_refusal);
    EXPECT_EQ(error("notes_" + k + "_delete", with_root({{"id", "victim"}})), notes_refusal);
  }
  EXPECT_EQ(error("notes_save_image", with_root({{"bytes", {1, 2}}, {"ext", "png"}})), notes_refusal);
  // Refused with the notes text even though the source file exists.
  EXPECT_EQ(error("notes_import_image", with_root({{"srcPath", (outside / "photo.png").string()}})), notes_refusal);
  EXPECT_EQ(error("runbooks_comments", with_root({{"id", V + "/doc.md"}})), comments_refusal);
  EXPECT_EQ(error("runbooks_comment_add", with_root({{"id", V + "/doc.md"}, {"anchorText", "doc"}, {"body", "hi"},
                                                      {"author", "me"}})),
            comments_refusal);
  expect_answering();
  EXPECT_EQ(recorded(), std::vector<Recorded>{});

  // A link that stays inside the notes folder leads where it points, as any other link inside it.
  fs::remove(notes_folder / ".tessak" / "graphs");
  // The graphs link is replaced by one that points to a folder inside the notes folder.
  fs::create_directories(notes_folder / "drawings");
  fs::create_directory_symlink(notes_folder / "drawings", notes_folder / ".tessak" / "graphs");
  EXPECT_EQ(ok("notes_graph_write", with_root({{"id", "map"}, {"content", R"({"name":"Map"})"}})), nullptr);
  // The write went through the link and landed in drawings.
  EXPECT_EQ(read(notes_folder / "drawings" / "map.json"), R"({"name":"Map"})");
  // The list takes the name from the file's content.
  EXPECT_EQ(ok("notes_graphs_list", {{"root", V}})[0]["name"], "Map");

  // A document file that is itself a link out of the notes folder is refused the same way.
  fs::create_symlink(outside / "victim.json", notes_folder / "drawings" / "leak.json");
  EXPECT_EQ(error("notes_graph_read", with_root({{"id", "leak"}})), notes_refusal);
  EXPECT_EQ(error("notes_graph_write", with_root({{"id", "leak"}, {"content", "{}"}})), notes_refusal);
  EXPECT_EQ(error("notes_graph_delete", with_root({{"id", "leak"}})), notes_refusal);
  // Listed under its id: its content is never read.
  const Json listed = ok("notes_graphs_list", {{"root", V}});
  // Both map and leak are listed; leak's entry comes first and carries its id as its name.
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["name"], "leak");
}

// Leftovers named .name.tmp- plus eight hex digits go when stale, whatever folder of the notes
// folder they are in; young ones stay, and none appears in answers or in the log.
TEST_F(NotesFolderEdges, StaleLeftoversOfCutShortWritesAreRemovedAndNeverRecorded) {
  const auto plant = [&](const fs::path& path, bool stale) {
    write(path, "half a write");
    if (stale) set_modified(path, an_hour_ago());
  };
  write(notes_folder / "sub" / "a.md", "a");
  write(notes_folder / "attachments" / "img.png", "png");
  // Each leftover comes in a stale and a young variant, so both sides of the age check are shown.
  plant(notes_folder / "sub" / ".a.md.tmp-0123abcd", true);
  plant(notes_folder / "sub" / ".a.md.tmp-4567cdef", false);
  plant(notes_folder / "attachments" / ".img.png.tmp-00000000", true);
  plant(notes_folder / "attachments" / ".img.png.tmp-11111111", false);
  plant(notes_folder / ".tessak" / "graphs" / ".map.json.tmp-22222222", true);
  plant(notes_folder / ".tessak" / "comments" / "runbooks" / ".c.json.tmp-33333333", true);
  // Not a write's leftover: kept whatever its age.
  plant(notes_folder / "sub" / ".keep.tmp-nothex00", true);

  // Even the young leftovers, which stay on disk, are left out of the tree.
  const Json tree = ok("notes_tree", {{"root", V}});
  EXPECT_EQ(tree.dump().find(".tmp-"), std::string::npos) << tree.dump();
  // The only file in graphs was a leftover, so the list is empty.
  EXPECT_EQ(ok("notes_graphs_list", {{"root", V}}), Json::array());
  EXPECT_EQ(ok("runbooks_comments", with_root({{"id", V + "/sub/a.md"}})), Json::array());
  EXPECT_FALSE(fs::exists(notes_folder / "sub" / ".a.md.tmp-0123abcd"));
  EXPECT_TRUE(fs::exists(notes_folder / "sub" / ".a.md.tmp-4567cdef"));
  EXPECT_FALSE(fs::exists(notes_folder / "attachments" / ".img.png.tmp-00000000"));
  EXPECT_TRUE(fs::exists(notes_folder / "attachments" / ".img.png.tmp-11111111"));
  EXPECT_FALSE(fs::exists(notes_folder / ".tessak" / "graphs" / ".map.json.tmp-22222222"));
  EXPECT_FALSE(fs::exists(notes_folder / ".tessak" / "comments" / "runbooks" / ".c.json.tmp-33333333"));
  EXPECT_TRUE(fs::exists(notes_folder / "sub" / ".keep.tmp-nothex00"));

  // A write still in progress is nobody's file yet: the snapshot (and so the sync) leaves it out.
  ok("notebook_snapshot", {{"root", V}});
  // This covers the young and the non-hex leftovers too, which are still on disk.
  for (const auto& change : recorded()) EXPECT_EQ(change.path.find(".tmp-"), std::string::npos) << change;
}

TEST_F(NotesFolderEdges, StaleLeftoversInTheNotebookFolderGoAtTheNextStart) {
  // The write records a change, which creates the notebook's changes folder.
  ok("notes_write", with_root({{"path", V + "/a.md"}, {"content", "a"}}));
  const auto notebook = dir_ / "data" / "Tessak" / ".tessak" / "notebook";
  ASSERT_TRUE(fs::is_directory(notebook / "changes"));
  // One stale leftover in each of the notebook's changes, objects and heads folders.
  const std::vector<fs::path> stale = {notebook / "changes" / ".chg_1.json.tmp-0123abcd",
                                       notebook / "objects" / ".obj_1.tmp-0123abcd",
                                       notebook / "heads" / ".dev_1.json.tmp-0123abcd"};
  const fs::path young = notebook / "changes" / ".chg_2.json.tmp-89abcdef";
  for (const auto& path : stale) {
    write(path, "half");
    set_modified(path, an_hour_ago());
  }
  write(young, "half");

  // A second host process over the same data; its start does the cleanup.
  TesthostProcess restarted(tessak::testing::isolated_environment(dir_));
  // Any answered command shows that the start has finished before the files are checked.
  EXPECT_TRUE(restarted.call("notebook_changes", "{}").ok);
  for (const auto& path : stale) EXPECT_FALSE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::exists(young));
  // The restarted host exits with status 0.
  EXPECT_EQ(restarted.finish(), 0);
}

TEST_F(NotesFolderEdges, FileTimesBeyondWhatTheClockHoldsAreNull) {
  // 2300-01-01, after the last time the program's nanosecond clock holds (2262).
  const std::int64_t far_future = 10'413'792'000;
  write(notes_folder / "future.md", "f");
  write(notes_folder / "now.md", "n");
  // Only future.md is moved forward; now.md keeps its real time, for contrast.
  set_modified(notes_folder / "future.md", far_future);
  // Writes the graph and diagram files first so that their times can then be set.
  ok("notes_graph_write", with_root({{"id", "future"}, {"content", "{}"}}));
  ok("notes_diagram_write", with_root({{"id", "future"}, {"content", "{}"}}));
  set_modified(notes_folder / ".tessak" / "graphs" / "future.json", far_future);
  set_modified(notes_folder / ".tessak" / "diagrams" / "future.json", far_future);

  // Only the two notes: .tessak is not listed in the tree.
  const Json tree = ok("notes_tree", {{"root", V}});
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree[0]["name"], "future.md");
  // A time the clock cannot hold comes back as null, not as an error or a wrapped time.
  EXPECT_EQ(tree[0]["modified"], nullptr);
  EXPECT_TRUE(tree[1]["modified"].is_string());
  EXPECT_EQ(ok("notes_graphs_list", {{"root", V}})[0]["modified"], nullptr);
  EXPECT_EQ(ok("notes_diagrams_list", {{"root", V}})[0]["modified"], nullptr);
}

}  // namespace
}  // namespace tessak
