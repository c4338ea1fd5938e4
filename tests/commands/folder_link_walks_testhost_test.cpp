// tessak-label: threaded

// The walks over the notes folder (note links, runbook search, related runbooks and the look-up
// of an image by its name) through the test host, over folders that each link more than once to
// the next: there is no cycle, yet the paths through them multiply at every level. Each command
// answers within its bound, tells the page where it stopped, and the host goes on answering;
// an ordinary large notes folder is still walked whole.
#include <algorithm>
#include <fstream>
#include <set>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "support/testhost_process.hpp"
#include "support/text_file.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using tessak::testing::write_text_file;
using tessak::testing::TempDir;
using tessak::testing::TesthostProcess;
using Json = nlohmann::ordered_json;

// The most files and folders one walk looks at, as the page is told it.
constexpr std::size_t kWalked = std::size_t{1} << 17;

class FolderLinkWalks : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    // Each command walks a hundred thousand entries or reads tens of thousands of notes,
    // which takes minutes under a sanitizer; the plain build does it.
    GTEST_SKIP() << "walks too many entries";
#endif
    write_text_file(notes_folder_ / "Plan.md", "# Plan\n");
  }

  std::string args(const Json& extra) const {
    Json object = {{"root", notes_folder_.string()}};
    for (const auto& [key, value] : extra.items()) object[key] = value;
    return object.dump();
  }

  TempDir dir_;
  fs::path notes_folder_ = [this] {
    fs::create_directories(dir_ / "vault");
    return fs::canonical(dir_ / "vault");
  }();
  fs::path runbooks_ = notes_folder_ / "Runbooks";
};

struct LinkedLevelsCase {
  const char* name;
  int levels;
  // Links in each folder to the next.
  int links;
};

std::ostream& operator<<(std::ostream& out, const LinkedLevelsCase& c) { return out << c.name; }

class LinkedLevels : public FolderLinkWalks, public ::testing::WithParamInterface<LinkedLevelsCase> {
 protected:
  void SetUp() override {
    FolderLinkWalks::SetUp();
    if (IsSkipped()) return;
    const auto& c = GetParam();
    for (int level = 0; level < c.levels; ++level) {
      const auto folder = runbooks_ / fmt::format("c{:02}", level);
      write_text_file(folder / "runbook.md", fmt::format("# Level {}\nnginx 502 on web-01.prod.example.com, see [[Plan]]\n", level));
      if (level + 1 == c.levels) continue;
      for (int link = 0; link < c.links; ++link) {
        fs::create_directory_symlink(fmt::format("../c{:02}", level + 1), folder / fmt::format("l{}", link));
      }
    }
  }
};

TEST_P(LinkedLevels, EachWalkStopsAtItsBoundAndSaysWhere) {
  TesthostProcess host(tessak::testing::isolated_environment(dir_));
  // All sent at once: the clock's answer waits behind the four, as on the window's one thread.
  // Each wait bounds a hang generously; how fast a walk goes is the benchmarks' matter.
  const long search = host.send("runbooks_search", args({{"folder", "Runbooks"}, {"query", "nginx 502"}}));
  const long related =
      host.send("runbooks_related", args({{"folder", "Runbooks"}, {"id", (runbooks_ / "c00" / "runbook.md").string()}}));
  const long links = host.send("notes_links", args({}));
  const long image = host.send("notes_asset_data_url", args({{"src", "missing.png"}}));
  const long clock = host.send("now_iso");

  const auto search_reply = host.wait_reply(search);
  ASSERT_TRUE(search_reply.ok) << search_reply.raw.substr(0, 500);
  EXPECT_EQ(search_reply.value.size(), 50u);
  const auto related_reply = host.wait_reply(related);
  ASSERT_TRUE(related_reply.ok) << related_reply.raw.substr(0, 500);
  const auto links_reply = host.wait_reply(links);
  ASSERT_TRUE(links_reply.ok) << links_reply.raw.substr(0, 500);
  EXPECT_FALSE(links_reply.value.empty());
  for (const auto& link : links_reply.value) ASSERT_EQ(link["target"], (notes_folder_ / "Plan.md").string());
  EXPECT_EQ(host.wait_reply(image).error(), "not found: missing.png");
  EXPECT_TRUE(host.wait_reply(clock).ok);

  // One notice for each command that tells the page, naming where its walk stopped.
  const auto notices = host.events_named("notes://left-out");
  ASSERT_EQ(notices.size(), 3u);
  const std::pair<const char*, const char*> told[] = {{"Left out of runbook search", "runbooks"},
                                                      {"Left out of related runbooks", "runbooks"},
                                                      {"Left out of note links", "notes"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(notices[i]["title"], told[i].first);
    ASSERT_EQ(notices[i]["files"].size(), 1u) << notices[i].dump();
    const std::string stopped_at = notices[i]["files"][0];
    EXPECT_TRUE(stopped_at.starts_with("Runbooks/c")) << stopped_at;
    const std::string description = notices[i]["description"];
    EXPECT_NE(description.find(fmt::format("{} past the {} files and folders walked at most at once, from {} on",
                                           told[i].second, kWalked, stopped_at)),
              std::string::npos)
        << description;
  }
  EXPECT_EQ(host.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, LinkedLevels,
    ::testing::Values(
        // 2^17 paths to the last folder.
        LinkedLevelsCase{"EighteenLevelsOfTwoLinks", 18, 2},
        // 8^6 paths to the folder eight levels below the notes folder, where the image look-up
        // stops going down.
        LinkedLevelsCase{"NineLevelsOfEightLinks", 9, 8}),
    [](const ::testing::TestParamInfo<LinkedLevelsCase>& info) { return std::string(info.param.name); });

// 20,000 notes in 2,000 folders, each linking the index, and one folder linked in a second time
// (its notes are met, and link, under both paths): every command answers all of it, unbounded.
TEST_F(FolderLinkWalks, AnOrdinaryLargeNotesFolderIsWalkedWhole) {
  constexpr int kFolders = 2000;
  constexpr int kNotesEach = 10;
  write_text_file(notes_folder_ / "Index.md", "# Index\n");
  std::multiset<std::string> expected_sources;
  for (int folder = 0; folder < kFolders; ++folder) {
    for (int note = 0; note < kNotesEach; ++note) {
      const auto path = runbooks_ / fmt::format("team-{:04}", folder) / fmt::format("note-{}.md", note);
      write_text_file(path, fmt::format("# Note {} of team {}\nnginx went down; see the [[Index]].\n", note, folder));
      expected_sources.insert(path.string());
    }
  }
  fs::create_directory_symlink("team-0000", runbooks_ / "again");
  for (int note = 0; note < kNotesEach; ++note) {
    expected_sources.insert((runbooks_ / "again" / fmt::format("note-{}.md", note)).string());
  }
  write_text_file(runbooks_ / "team-1999" / "diagram.png", "png");

  TesthostProcess host(tessak::testing::isolated_environment(dir_));
  const auto links = host.call("notes_links", args({}));
  ASSERT_TRUE(links.ok) << links.raw.substr(0, 500);
  std::multiset<std::string> sources;
  for (const auto& link : links.value) {
    sources.insert(link["source"].get<std::string>());
    EXPECT_EQ(link["target"], (notes_folder_ / "Index.md").string());
  }
  EXPECT_EQ(sources, expected_sources);

  const auto search = host.call("runbooks_search", args({{"folder", "Runbooks"}, {"query", "team 1999"}}));
  ASSERT_TRUE(search.ok) << search.raw.substr(0, 500);
  ASSERT_EQ(search.value.size(), 50u);
  EXPECT_EQ(search.value[0]["score"], 47.0) << search.value[0].dump();
  EXPECT_TRUE(search.value[0]["relPath"].get<std::string>().starts_with("Runbooks/team-1999/"));
  const auto related = host.call(
      "runbooks_related", args({{"folder", "Runbooks"}, {"id", (runbooks_ / "again" / "note-0.md").string()}}));
  ASSERT_TRUE(related.ok) << related.raw;
  EXPECT_EQ(related.value.size(), 5u);
  EXPECT_EQ(host.call("notes_asset_data_url", args({{"src", "diagram.png"}})).value, "data:image/png;base64,cG5n");

  EXPECT_TRUE(host.events_named("notes://left-out").empty());
  EXPECT_EQ(host.finish(), 0);
}

}  // namespace
}  // namespace tessak
