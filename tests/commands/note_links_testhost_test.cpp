// tessak-label: threaded

// Note links through the test host over notes folders that make them costly: notes made of
// nothing but links, to a note at the root, in a sub-folder or nowhere, and a vault of a
// thousand notes with an index. Each call answers, right and bounded, tells the page of the
// links it left out, and the host goes on answering.
#include <fstream>
#include <map>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>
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
using Pair = std::pair<std::string, std::string>;

// The most links one call answers, and the most distinct link texts it looks up, as the page
// is told them.
constexpr std::size_t kAnswered = 50'000;
constexpr std::size_t kLookedUp = std::size_t{1} << 18;
// Just under the 2 MiB a note may hold, so that 32 of them and the small notes make up no more
// than the 64 MiB one call reads.
constexpr std::size_t kFloodBytes = (std::size_t{2} << 20) - 4096;

struct LinkFloodCase {
  const char* name;
  // Notes of usual size in ten folders, each linking the index at the root, which links each.
  int vault_notes;
  // Notes of kFloodBytes made of one link after another.
  int flood_notes;
  // One such link; "{0}" takes its number, "{1}" the note's.
  const char* flood_link;
  // The note those links lead to, relative to the notes folder; empty for none.
  const char* flood_target;
};

std::ostream& operator<<(std::ostream& out, const LinkFloodCase& c) { return out << c.name; }

class NoteLinkFloods : public ::testing::TestWithParam<LinkFloodCase> {
 protected:
  void SetUp() override {
    const auto& c = GetParam();
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    // Scanning 64 MiB of links, or looking up a quarter of a million names, takes minutes under
    // a sanitizer; the plain build does it.
    if (c.flood_notes > 4 || (!*c.flood_target && c.flood_notes > 1)) GTEST_SKIP() << "scans too many links";
#endif
    write_text_file(notes_folder_ / "Plan.md", "# Plan\n");
    write_text_file(notes_folder_ / "Deep" / "Plans" / "Deep Plan.md", "# Deep plan\n");
    const auto index = notes_folder_ / "Index.md";
    std::string index_text = "# Index\n";
    for (int i = 0; i < c.vault_notes; ++i) {
      const auto note = notes_folder_ / fmt::format("Team {:02}", i % 10) / fmt::format("Note {:04}.md", i);
      write_text_file(note, fmt::format("# Note {}\nBack to the [[Index]].\n", i));
      index_text += fmt::format("- [[Note {:04}]]\n", i);
      ++expected_[{index.string(), note.string()}];
      ++expected_[{note.string(), index.string()}];
    }
    write_text_file(index, index_text);
    for (int n = 0; n < c.flood_notes; ++n) {
      const auto note = notes_folder_ / "Flood" / fmt::format("flood-{:02}.md", n);
      std::string text;
      text.reserve(kFloodBytes);
      std::size_t count = 0;
      for (int i = 0;; ++i, ++count) {
        const auto link = fmt::format(fmt::runtime(c.flood_link), i, n) + "\n";
        if (text.size() + link.size() > kFloodBytes) break;
        text += link;
      }
      write_text_file(note, text);
      flood_links_ += count;
      if (*c.flood_target) expected_[{note.string(), (notes_folder_ / c.flood_target).string()}] += count;
    }
  }

  std::size_t expected_total() const {
    std::size_t total = 0;
    for (const auto& [pair, count] : expected_) total += count;
    return total;
  }

  TempDir dir_;
  fs::path notes_folder_ = [this] {
    fs::create_directories(dir_ / "vault");
    return fs::canonical(dir_ / "vault");
  }();
  std::map<Pair, std::size_t> expected_;
  std::size_t flood_links_ = 0;
};

TEST_P(NoteLinkFloods, AnswersTheLinksWithinItsBoundAndCountsTheRest) {
  TesthostProcess host(tessak::testing::isolated_environment(dir_));
  // Sent at once: the clock's answer waits behind the links, as on the window's one thread.
  const long links = host.send("notes_links", Json({{"root", notes_folder_.string()}}).dump());
  const long clock = host.send("now_iso");

  const auto reply = host.wait_reply(links);
  ASSERT_TRUE(reply.ok) << reply.raw.substr(0, 500);
  EXPECT_TRUE(host.wait_reply(clock).ok);

  const std::size_t total = expected_total();
  const std::size_t answered = std::min(total, kAnswered);
  ASSERT_EQ(reply.value.size(), answered);
  std::map<Pair, std::size_t> got;
  for (const auto& link : reply.value) ++got[{link["source"], link["target"]}];
  if (total <= kAnswered) {
    EXPECT_EQ(got, expected_);
  } else {
    for (const auto& [pair, count] : got) {
      EXPECT_LE(count, expected_[pair]) << pair.first << " -> " << pair.second;
    }
  }

  std::vector<std::string> told;
  if (total > kAnswered) told.push_back(fmt::format("{} links past the {} answered at most at once", total - kAnswered, kAnswered));
  // Only the flood's names are distinct by the thousand, each leading nowhere.
  if (!*GetParam().flood_target && flood_links_ > kLookedUp) {
    told.push_back(fmt::format("{} links to names past the {} looked up at most at once", flood_links_ - kLookedUp, kLookedUp));
  }
  const auto notices = host.events_named("notes://left-out");
  if (told.empty()) {
    EXPECT_TRUE(notices.empty()) << notices.size();
  } else {
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].dump(), Json({{"title", "Left out of note links"},
                                       {"description", fmt::format("{}", fmt::join(told, "; "))},
                                       {"files", Json::array()},
                                       {"moreFiles", 0}})
                                     .dump());
  }
  EXPECT_EQ(host.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Vaults, NoteLinkFloods,
    ::testing::Values(
        // Every link looked up by a name that is not at the root.
        LinkFloodCase{"OneNoteOfLinksIntoASubfolder", 0, 1, "[[Deep Plan]]", "Deep/Plans/Deep Plan.md"},
        LinkFloodCase{"FourNotesOfLinksToTheRoot", 0, 4, "[[Plan]]", "Plan.md"},
        LinkFloodCase{"AThousandNotesAndTheirIndex", 1000, 0, "", ""},
        // Each name a different one, found nowhere in a vault of a thousand notes.
        LinkFloodCase{"DistinctMissingNamesBesideAThousandNotes", 1000, 1, "[[Missing {}]]", ""},
        // More different names than one call looks up.
        LinkFloodCase{"DistinctMissingNamesPastTheMostLookedUp", 0, 3, "[[Missing {1}-{0}]]", ""},
        // All that one call reads.
        LinkFloodCase{"ThirtyTwoNotesOfLinksAtTheTotal", 0, 32, "[[Deep Plan]]", "Deep/Plans/Deep Plan.md"}),
    [](const ::testing::TestParamInfo<LinkFloodCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessak
