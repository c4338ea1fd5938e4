/*
 * Checks and reads small configuration files: a stat-based regular-file test, and a bounded read
 * that opens without blocking, rechecks type and size on the open descriptor, reads in 64 KiB
 * chunks, and rejects text that is not valid UTF-8.
 */
#include "infrastructure/discovery/config_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/unicode_text.hpp"
#include "common/unique_fd.hpp"

namespace tessak {
bool is_regular_file_following_links(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::string> read_config_text(const std::filesystem::path& path, std::size_t max_bytes) {
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  // st_size is signed, so a negative size or one above max_bytes fails before any read.
  if (info.st_size < 0 || static_cast<std::size_t>(info.st_size) > max_bytes) return std::nullopt;

  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count < 0) {
      // A read cut short by a signal is retried rather than treated as a failed file.
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (count == 0) break;
    // The file may grow between fstat and read.
    if (text.size() + static_cast<std::size_t>(count) > max_bytes) return std::nullopt;
    text.append(buffer, static_cast<std::size_t>(count));
  }
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace tessak
