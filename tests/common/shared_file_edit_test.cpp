#include "common/shared_file_edit.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "common/files.hpp"
#include "common/rooted_files.hpp"
#include "support/temp_dir.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using tessak::testing::TempDir;

class SharedFileEdit : public ::testing::Test {
 protected:
  Result<bool> edit(const FileBytesEdit& change) { return edit_file_in(folder_.get(), "f.json", file_, 1024, change); }
  std::string on_disk() const { return read_file_text(file_).value(); }
  ino_t inode() const {
    struct stat info {};
    return ::stat(file_.c_str(), &info) == 0 ? info.st_ino : 0;
  }
  // What the folder holds besides the file: a temporary file left behind would show here.
  std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_.path()), {})); }

  TempDir dir_;
  fs::path file_ = dir_ / "f.json";
  UniqueFd folder_{::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
};

// Another installation writes between this edit's read and its rename: the edit runs again on
// what is there now, so both changes are kept.
TEST_F(SharedFileEdit, AWriteBetweenTheReadAndTheRenameIsEditedAgainNotReplaced) {
  ASSERT_TRUE(write_file_atomic(file_, "a"));
  int calls = 0;
  const auto appended = edit([&](const std::optional<std::string>& bytes) -> Result<std::optional<std::string>> {
    if (++calls == 1) {
      EXPECT_TRUE(write_file_atomic(file_, *bytes + "+other"));
    }
    return *bytes + "+mine";
  });
  EXPECT_TRUE(appended.value());
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(on_disk(), "a+other+mine");
  EXPECT_EQ(entries(), 1u);

  // A missing file is none, and is made.
  fs::remove(file_);
  EXPECT_TRUE(edit([](const std::optional<std::string>& bytes) -> Result<std::optional<std::string>> {
                return bytes ? "was there" : "made";
              }).value());
  EXPECT_EQ(on_disk(), "made");
}

// An edit that changes nothing, or fails, leaves the very file that was there.
TEST_F(SharedFileEdit, AnEditThatChangesNothingOrFailsWritesNothing) {
  ASSERT_TRUE(write_file_atomic(file_, "kept"));
  const auto before = inode();
  EXPECT_TRUE(edit([](const auto&) -> Result<std::optional<std::string>> { return std::nullopt; }).value());
  EXPECT_TRUE(edit([](const auto& bytes) -> Result<std::optional<std::string>> { return bytes; }).value());
  const auto failed = edit([](const auto&) -> Result<std::optional<std::string>> {
    return fail(AppError::other("bad record"));
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "bad record");
  EXPECT_EQ(on_disk(), "kept");
  EXPECT_EQ(inode(), before);
  EXPECT_EQ(entries(), 1u);
}

// A writer that changes the file under every try: the edit gives up, and the writer's file stays.
TEST_F(SharedFileEdit, AFileChangedUnderEveryTryIsLeftToItsWriter) {
  ASSERT_TRUE(write_file_atomic(file_, "0"));
  int calls = 0;
  const auto gave_up = edit([&](const std::optional<std::string>& bytes) -> Result<std::optional<std::string>> {
    EXPECT_TRUE(write_file_atomic(file_, std::to_string(++calls)));
    return *bytes + "+mine";
  });
  EXPECT_FALSE(gave_up.value());
  EXPECT_GT(calls, 1);
  EXPECT_EQ(on_disk(), std::to_string(calls));
  EXPECT_EQ(entries(), 1u);
}

// The lock is one open file's: a second holder, in this process too, waits and is refused while
// the first keeps it, and gets it once the first closes its file.
TEST_F(SharedFileEdit, TheLockIsRefusedWhileAnotherHolderKeepsIt) {
  const auto shown = dir_ / "edit.lock";
  auto first = hold_edit_lock(folder_.get(), "edit.lock", shown, folder_.get(), std::chrono::milliseconds(20), "the file");
  ASSERT_TRUE(first) << first.error().text();
  const auto second =
      hold_edit_lock(folder_.get(), "edit.lock", shown, folder_.get(), std::chrono::milliseconds(20), "the file");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().text(),
            "the file is being changed by another process: " + shown.string() + " is still held after 0 s; try again");
  first->reset();
  EXPECT_TRUE(hold_edit_lock(folder_.get(), "edit.lock", shown, folder_.get(), std::chrono::milliseconds(20), "the file"));
}

}  // namespace
}  // namespace tessak
