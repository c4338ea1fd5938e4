#include "common/files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <fmt/format.h>

#include "common/crypto/random.hpp"
#include "common/encoding/hex.hpp"
#include "common/unique_fd.hpp"

namespace tessak {
namespace {

Status write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    const auto written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(app_error_from_errno(errno));
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

Result<std::string> read_file_text(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return fail(app_error_from_errno(errno));
  std::string out;
  char buffer[65536];
  while (true) {
    const auto got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(app_error_from_errno(errno));
    }
    if (got == 0) break;
    out.append(buffer, static_cast<std::size_t>(got));
  }
  return out;
}

Status write_file_atomic(const std::filesystem::path& path, std::string_view content, std::optional<mode_t> mode) {
  std::error_code ec;
  const auto parent = path.parent_path();
  if (!parent.empty()) {
    std::filesystem::create_directories(parent, ec);
    if (ec) return fail(app_error_from_io(ec));
  }
  UniqueFd folder(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return fail(app_error_from_errno(errno));
  return write_file_atomic_at(folder.get(), path.filename().native(), content, mode);
}

Status write_file_atomic_at(int dir_fd, std::string_view name, std::string_view content, std::optional<mode_t> mode) {
  const std::string target(name);
  // An explicit mode wins; else the file keeps its mode; a new file gets 0666 less the umask,
  // which open() applies by itself.
  std::optional<mode_t> forced_mode = mode;
  struct stat existing {};
  if (!forced_mode && ::fstatat(dir_fd, target.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(existing.st_mode)) {
    forced_mode = existing.st_mode & 07777;
  }

  std::string temp_name;
  UniqueFd fd;
  for (int attempt = 0; attempt < 16 && !fd; ++attempt) {
    temp_name = fmt::format(".{}.tmp-{}", target, encode_hex(random_array<4>()));
    fd.reset(::openat(dir_fd, temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      forced_mode.value_or(0666)));
    if (!fd && errno != EEXIST) return fail(app_error_from_errno(errno));
  }
  if (!fd) return fail(app_error_from_errno(EEXIST));

  const auto abandon = [&](AppError error) {
    ::unlinkat(dir_fd, temp_name.c_str(), 0);
    return fail(std::move(error));
  };
  if (forced_mode && ::fchmod(fd.get(), *forced_mode) != 0) return abandon(app_error_from_errno(errno));
  if (auto written = write_all(fd.get(), content); !written) return abandon(written.error());
  if (::fsync(fd.get()) != 0) return abandon(app_error_from_errno(errno));
  fd.reset();
  if (::renameat(dir_fd, temp_name.c_str(), dir_fd, target.c_str()) != 0) return abandon(app_error_from_errno(errno));
  return {};
}

bool is_atomic_write_temp_name(std::string_view name) {
  constexpr std::string_view marker = ".tmp-";
  if (name.size() < 1 + 1 + marker.size() + 8 || !name.starts_with('.')) return false;
  const auto digits = name.substr(name.size() - 8);
  if (name.substr(name.size() - 8 - marker.size(), marker.size()) != marker) return false;
  return std::all_of(digits.begin(), digits.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace tessak
