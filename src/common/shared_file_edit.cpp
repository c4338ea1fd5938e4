#include "common/shared_file_edit.hpp"

#include <fmt/format.h>

#include "common/file_lock.hpp"
#include "common/files.hpp"
#include "common/rooted_files.hpp"
#include "common/utf8.hpp"

namespace tessak {
namespace {

// A writer that takes no lock would have to change the file between every read and rename to
// keep an edit from landing; past this many tries the edit gives up rather than spin.
constexpr int kAttempts = 8;

}  // namespace

Result<UniqueFd> hold_edit_lock(int folder_fd, const std::string& name, const std::filesystem::path& shown,
                                int writers_folder_fd, std::chrono::milliseconds wait, std::string_view what) {
  auto lock = TRY(hold_file_lock_within(folder_fd, name, shown, writers_folder_fd, wait));
  if (lock.outcome != LockWait::Busy) return std::move(lock.file);
  return fail(AppError::other(fmt::format("{} is being changed by another process: {} is still held after {} s; try again",
                                          what, path_text(shown), wait.count() / 1000)));
}

Result<bool> edit_file_in(int folder_fd, const std::string& name, const std::filesystem::path& shown,
                          std::size_t max_bytes, const FileBytesEdit& edit) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const auto read = TRY(read_file_in(folder_fd, name, shown, max_bytes));
    const auto edited = TRY(edit(read));
    if (!edited || edited == read) return true;
    const auto unchanged = [&] {
      const auto now = read_file_in(folder_fd, name, shown, max_bytes);
      return now && *now == read;
    };
    if (TRY(write_file_atomic_at_if(folder_fd, name, *edited, unchanged))) return true;
  }
  return false;
}

}  // namespace tessak
