// tessak-label: threaded

#include "runbooks/runbook_cache.hpp"

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "common/time.hpp"
#include "notes/notes_folder.hpp"
#include "runbooks/runbook_files.hpp"
#include "runbooks/runbook_search.hpp"
#include "support/temp_dir.hpp"
#include "support/text_file.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using tessak::testing::write_text_file;
using namespace std::chrono_literals;
using tessak::testing::TempDir;

// Returns the file's status-change time in nanoseconds, or -1 when stat fails. Rewriting a file
// and putting back its modification time always moves this value, so the test can tell when the
// file system has seen the rewrite.
std::int64_t change_time(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return -1;
  return std::int64_t{info.st_ctim.tv_sec} * 1'000'000'000 + info.st_ctim.tv_nsec;
}

// Titles come in the order the collect call gave them.
std::vector<std::string> titles(const PreparedRunbooks& runbooks) {
  std::vector<std::string> out;
  for (const auto& runbook : runbooks) out.push_back(runbook->record().title);
  return out;
}

// Returns the prepared object itself, so tests compare pointers: the same pointer on two collects
// means the cache reused the runbook instead of reading the file again.
const PreparedRunbook* find(const PreparedRunbooks& runbooks, const std::string& title) {
  for (const auto& runbook : runbooks) {
    if (runbook->record().title == title) return runbook.get();
  }
  return nullptr;
}

// What a command gets of the folder; none of these small folders has a runbook to leave out.
PreparedRunbooks collect(RunbookCache& cache, const fs::path& root, const fs::path& folder) {
  std::vector<LeftOutFile> left_out;
  auto runbooks = cache.collect(open_root_as_given(root).value(), open_root_as_given(folder).value(), left_out);
  EXPECT_TRUE(left_out.empty());
  return runbooks;
}

// The uncached reference: collect_runbooks reads every file anew each call, and the cache's answer
// must match it field for field and in order.
std::vector<RunbookRecord> walk(const fs::path& root, const fs::path& folder) {
  std::vector<LeftOutFile> left_out;
  auto records = collect_runbooks(open_root_as_given(root).value(), open_root_as_given(folder).value(), left_out);
  EXPECT_TRUE(left_out.empty());
  return records;
}

class RunbookCacheTest : public ::testing::Test {
 protected:
  TempDir dir_;
  fs::path root_ = fs::canonical(dir_.path());
  fs::path folder_ = root_ / "Runbooks";
};

TEST_F(RunbookCacheTest, AnswersWhatAFreshWalkAnswersAndSeesEveryChange) {
  write_text_file(folder_ / "a.md", "---\ntitle: Alpha\ndate: 2024-01-01\ntags: [db]\n---\nNginx 502 body");
  write_text_file(folder_ / "team" / "b.markdown", "# Bravo\nsecond");
  write_text_file(folder_ / "c.md", "# Charlie\nthird");
  write_text_file(folder_ / "latin1.md", "caf\xE9");
  fs::create_symlink(folder_ / "c.md", folder_ / "linked.md");
  // A settle time of zero lets every file be kept at once, however recently it was written.
  RunbookCache cache(kRunbookCacheBytes, 0ns);

  const auto same_as_walk = [&] {
    const auto walked = walk(root_, folder_);
    const auto cached = collect(cache, root_, folder_);
    ASSERT_EQ(cached.size(), walked.size());
    for (std::size_t i = 0; i < walked.size(); ++i) {
      const auto& record = cached[i]->record();
      EXPECT_EQ(record.id, walked[i].id);
      EXPECT_EQ(record.rel_path, walked[i].rel_path);
      EXPECT_EQ(record.title, walked[i].title);
      EXPECT_EQ(record.date, walked[i].date);
      EXPECT_EQ(record.tags, walked[i].tags);
      EXPECT_EQ(record.body, walked[i].body);
    }
  };
  same_as_walk();
  const auto first = collect(cache, root_, folder_);
  const auto again = collect(cache, root_, folder_);
  // Unchanged files are not read again; a link is, since its target may change behind it.
  EXPECT_EQ(find(again, "Alpha"), find(first, "Alpha"));
  EXPECT_EQ(find(again, "Bravo"), find(first, "Bravo"));
  EXPECT_GT(cache.memory_bytes(), 0u);

  // The old modification time is kept so the rewrite below can put it back, leaving a file of the
  // same size with the same modification time.
  const auto alpha_time = fs::last_write_time(folder_ / "a.md");
  const auto alpha_changed = change_time(folder_ / "a.md");
  // Same size and the old modification time: only the change time tells it apart, once the file
  // system's clock has ticked past the one the kept stamp holds; until then, written again.
  do {
    write_text_file(folder_ / "a.md", "---\ntitle: Alpha\ndate: 2024-01-01\ntags: [db]\n---\nRedis 503 body");
    fs::last_write_time(folder_ / "a.md", alpha_time);
  } while (change_time(folder_ / "a.md") == alpha_changed);
  write_text_file(folder_ / "c.md", "# Charlie edited\nthird");
  write_text_file(folder_ / "team" / "d.md", "# Delta");
  fs::remove(folder_ / "team" / "b.markdown");
  same_as_walk();
  const auto changed = collect(cache, root_, folder_);
  // The rewritten body must show up even though only the change time moved.
  EXPECT_EQ(find(changed, "Alpha")->record().body, "Redis 503 body");
  EXPECT_EQ(find(changed, "Bravo"), nullptr);
  ASSERT_NE(find(changed, "Delta"), nullptr);
  EXPECT_EQ(search_runbooks(changed, "502").size(), 0u);
  EXPECT_EQ(search_runbooks(changed, "503").size(), 1u);
}

TEST_F(RunbookCacheTest, RecentlyWrittenFilesAreReadAgain) {
  write_text_file(folder_ / "a.md", "# Alpha");
  RunbookCache cache;  // files written within the last two seconds are not kept
  const auto first = collect(cache, root_, folder_);
  const auto again = collect(cache, root_, folder_);
  ASSERT_EQ(titles(again), std::vector<std::string>{"Alpha"});
  EXPECT_NE(again[0].get(), first[0].get());
  EXPECT_EQ(cache.memory_bytes(), 0u);
}

// The program's settle time on a clock the test moves on: runbooks are kept once quiet for that
// long, and a kept runbook that a save rewrites (same size) or a delete removes is read anew.
TEST_F(RunbookCacheTest, KeptRunbooksSeeSavesAndDeletes) {
  write_text_file(folder_ / "a.md", "# Alpha\nphp-fpm");
  write_text_file(folder_ / "b.md", "# Bravo\noomkilled");
  std::atomic<std::int64_t> ahead = 0;
  // The cache reads time through this clock, which is now_ns() plus ahead, so the test moves time
  // forward without sleeping. ahead is atomic because the clock is read inside the cache.
  RunbookCache cache(kRunbookCacheBytes, kRunbookSettleTime, [&] { return now_ns() + ahead.load(); });
  const auto fresh = collect(cache, root_, folder_);
  EXPECT_EQ(cache.memory_bytes(), 0u);

  // Moving the clock to 1 ms past the settle time makes both files count as quiet. So this collect
  // reads them anew (new pointers) and keeps them, and the next collect returns the same objects.
  ahead = (kRunbookSettleTime + 1ms).count();
  const auto settled = collect(cache, root_, folder_);
  EXPECT_GT(cache.memory_bytes(), 0u);
  EXPECT_NE(find(settled, "Alpha"), find(fresh, "Alpha"));
  EXPECT_EQ(find(collect(cache, root_, folder_), "Alpha"), find(settled, "Alpha"));

  const auto notes = open_root_as_given(root_).value();
  // "php-fpm" and "uwsgi-x" are both 7 bytes, so the save keeps the file size; the kept runbook
  // must still be replaced.
  ASSERT_TRUE(write_notes_file(notes, folder_ / "a.md", "# Alpha\nuwsgi-x"));
  ASSERT_TRUE(delete_runbook_file(notes, folder_ / "b.md"));
  const auto changed = collect(cache, root_, folder_);
  EXPECT_EQ(titles(changed), std::vector<std::string>{"Alpha"});
  EXPECT_EQ(search_runbooks(changed, "php-fpm").size(), 0u);
  EXPECT_EQ(search_runbooks(changed, "uwsgi").size(), 1u);
}

TEST_F(RunbookCacheTest, StaysWithinItsBudget) {
  for (int i = 0; i < 50; ++i) write_text_file(folder_ / ("r" + std::to_string(i) + ".md"), "# T" + std::to_string(i) + "\n" + std::string(2000, 'x'));
  write_text_file(root_ / "Other" / "o.md", "# Other\n" + std::string(2000, 'y'));
  const auto all = walk(root_, folder_);

  // A zero budget keeps nothing, yet still answers every runbook.
  RunbookCache none(0, 0ns);
  EXPECT_EQ(collect(none, root_, folder_).size(), all.size());
  EXPECT_EQ(none.memory_bytes(), 0u);

  // 50 runbooks of over 2,000 bytes each come to more than 100,000 bytes, so the 40,000-byte
  // budget cannot hold them all and some must be dropped.
  constexpr std::size_t budget = 40'000;
  RunbookCache small(budget, 0ns);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(collect(small, root_, folder_).size(), all.size());
    EXPECT_GT(small.memory_bytes(), 0u);
    EXPECT_LE(small.memory_bytes(), budget);
    // Another folder pushes out the one used longest ago.
    ASSERT_EQ(titles(collect(small, root_, root_ / "Other")), std::vector<std::string>{"Other"});
    EXPECT_LE(small.memory_bytes(), budget);
  }
}

TEST_F(RunbookCacheTest, RoomOfChangedRunbooksIsGivenBack) {
  // 10 files of 200,000 filler bytes each means every round replaces about 2 MB of kept runbooks.
  const auto write_all = [&](char fill) {
    for (int i = 0; i < 10; ++i) {
      write_text_file(folder_ / ("r" + std::to_string(i) + ".md"), "# Big " + std::to_string(i) + "\n" + std::string(200'000, fill));
    }
  };
  RunbookCache cache(kRunbookCacheBytes, 0ns);
  const std::string fills = "abcdefgh";
  for (const char fill : fills) {
    write_all(fill);
    const auto runbooks = collect(cache, root_, folder_);
    ASSERT_EQ(runbooks.size(), 10u);
    EXPECT_EQ(runbooks[0]->body().back(), fill);
    // Every round drops 2 MB of runbooks: their room goes once it outweighs the kept ones.
    EXPECT_LE(cache.arena_bytes(), cache.memory_bytes() * 3 / 2 + (std::size_t{4} << 20) + 200'000);
  }
  // After the last fill, the runbooks of that round (10 × 200,000 bytes) are still kept.
  EXPECT_GE(cache.memory_bytes(), std::size_t{2'000'000});
}

TEST_F(RunbookCacheTest, ManyThreadsSearchWhileFilesChange) {
  // 200 steady runbooks all contain "nginx". moving.md, once written, makes 201.
  for (int i = 0; i < 200; ++i) write_text_file(folder_ / ("r" + std::to_string(i) + ".md"), "# Steady " + std::to_string(i) + "\nnginx");
  RunbookCache cache(kRunbookCacheBytes, 0ns);
  std::atomic<bool> done = false;
  std::jthread writer([&] {
    for (int round = 0; round < 40; ++round) {
      // Each round changes moving.md's size by one byte, so readers keep meeting a changed file.
      write_text_file(folder_ / "moving.md", "# Moving\n" + std::string(static_cast<std::size_t>(round), 'n') + " nginx");
    }
    done = true;
  });
  std::vector<std::jthread> readers;
  std::atomic<int> wrong = 0;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      do {
        const auto runbooks = collect(cache, root_, folder_);
        // Either 200 or 201 runbooks is right, depending on whether the writer has made moving.md
        // yet. Any other count is a wrong answer.
        if (runbooks.size() < 200 || runbooks.size() > 201) ++wrong;
        // With 200 matching runbooks, the search is expected to reach its hit limit on every pass.
        if (search_runbooks(runbooks, "nginx").size() != kMaxSearchHits) ++wrong;
      } while (!done);
    });
  }
  // Clearing the vector joins the readers, which stop after the writer sets done. The writer
  // itself is joined when it goes out of scope.
  readers.clear();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace tessak
