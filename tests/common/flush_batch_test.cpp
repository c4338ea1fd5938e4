#include <algorithm>

#include <gtest/gtest.h>

#include "common/files.hpp"
#include "common/rooted_files.hpp"
#include "support/folder_names.hpp"
#include "support/temp_dir.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::TempDir;

// Files written through a batch are in place at once; a staged file takes its name only at
// the flush, and the batch is empty afterwards.
TEST(FlushBatch, WrittenFilesAreThereAtOnceAndStagedOnesFromTheFlush) {
  TempDir dir;
  FlushBatch batch;
  ASSERT_TRUE(write_file_below(dir.path(), "notes/deep/a.md", "first", std::nullopt, &batch));
  ASSERT_TRUE(write_file_below(dir.path(), "notes/deep/a.md", "second", std::nullopt, &batch));
  ASSERT_TRUE(write_file_below(dir.path(), "notes/gone.md", "soon removed", std::nullopt, &batch));
  const auto staged = dir / "log/c1.json";
  ASSERT_TRUE(batch.stage(staged, "{\"change\":1}"));
  EXPECT_EQ(read_file_text(dir / "notes/deep/a.md").value(), "second");
  EXPECT_FALSE(fs::exists(staged));
  EXPECT_TRUE(batch.stages(staged));
  EXPECT_FALSE(batch.stages(dir / "log/c2.json"));
  EXPECT_EQ(batch.bytes(), 5u + 6u + 12u + 12u);
  EXPECT_FALSE(batch.empty());

  // Removed by someone else before the flush: nothing of the batch is left there to flush.
  fs::remove(dir / "notes/gone.md");
  ASSERT_TRUE(batch.flush());
  EXPECT_EQ(read_file_text(staged).value(), "{\"change\":1}");
  EXPECT_EQ(names_in(dir / "log"), std::vector<std::string>{"c1.json"});
  EXPECT_EQ(names_in(dir / "notes/deep"), std::vector<std::string>{"a.md"});
  EXPECT_FALSE(batch.stages(staged));
  EXPECT_TRUE(batch.empty());
  EXPECT_EQ(batch.bytes(), 0u);
  ASSERT_TRUE(batch.flush());
}

// A batch dropped before its flush (the work failed) takes its staged files with it and never
// puts them in place; what it wrote directly stays.
TEST(FlushBatch, StagedFilesOfABatchNeverFlushedAreRemoved) {
  TempDir dir;
  fs::create_directories(dir / "log");
  {
    FlushBatch batch;
    ASSERT_TRUE(batch.stage(dir / "log/c1.json", "one"));
    ASSERT_TRUE(write_file_below(dir.path(), "log/kept.json", "kept", std::nullopt, &batch));
    EXPECT_EQ(names_in(dir / "log").size(), 2u);
  }
  EXPECT_EQ(names_in(dir / "log"), std::vector<std::string>{"kept.json"});
}

}  // namespace
}  // namespace tessak
