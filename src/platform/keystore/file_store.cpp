/*
 * Keeps key store items as files. file_store_root picks the store folder from the environment, and
 * item_path checks both names and joins root/service/account. file_store_read loads one item into
 * zeroing memory and checks that it is UTF-8 text. file_store_write makes the store and service
 * folders private before it writes the item atomically.
 */
#include "platform/keystore/file_store.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/error.hpp"
#include "common/files.hpp"
#include "common/unique_fd.hpp"
#include "common/utf8.hpp"

namespace tessak::keystore {
namespace {

// The last system call's failure, described as the operating system words it.
AppError io_failure() { return AppError::io(os_error_text(errno)); }

// Names become file names: only plain characters, never "." or "..", so that no service or
// account can point outside the store.
bool is_safe_name(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 200) return false;
  for (const char c : name) {
    // '.' may appear inside a name such as "a.b"; only the exact names "." and ".." are refused
    // above, so no name can climb out of its folder.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_';
    if (!plain) return false;
  }
  return true;
}

Result<std::filesystem::path> item_path(std::string_view service, std::string_view account) {
  if (!is_safe_name(service) || !is_safe_name(account)) {
    return fail(AppError::other("key store names may only hold letters, digits, '.', '-' and '_'"));
  }
  // TRY passes on file_store_root's failure; otherwise service "mail" and account "me" give
  // <root>/mail/me.
  return TRY(file_store_root()) / std::string(service) / std::string(account);
}

// Creates the folder when missing and keeps it private whatever mode it had.
Status ensure_private_folder(const std::filesystem::path& folder) {
  // EEXIST is not an error: the existing folder is then checked and tightened below.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(io_failure());
  struct stat st {};
  // lstat, not stat, so a symbolic link in the folder's place is reported as not a folder instead
  // of being followed.
  if (::lstat(folder.c_str(), &st) != 0) return fail(io_failure());
  if (!S_ISDIR(st.st_mode)) return fail(AppError::io(folder.string() + " is not a folder"));
  // Any group or other bit, as in mode 0755, triggers a chmod to 0700; a folder already at 0700 is
  // left alone.
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return fail(io_failure());
  return {};
}

}  // namespace

Result<std::filesystem::path> file_store_root() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Only an absolute XDG_DATA_HOME is used; a relative or empty value falls through to HOME.
  if (xdg && *xdg == '/') return std::filesystem::path(xdg) / "tessak-keystore";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "tessak-keystore";
  return fail(AppError::io("no home folder for the key store"));
}

Result<std::optional<SecretBytes>> file_store_read(std::string_view service, std::string_view account) {
  const auto path = TRY(item_path(service, account));
  // O_NOFOLLOW makes a symbolic link in the item's place fail with an error instead of being read.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) {
    // A missing item, or a service folder that is missing or not a folder, is a miss rather than
    // an error.
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<SecretBytes>{};
    return fail(io_failure());
  }
  // Items are short texts; reading straight into zeroing storage leaves no copy behind.
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(io_failure());
  // Only regular files up to 65536 bytes are read, which also bounds the allocation below.
  if (!S_ISREG(st.st_mode) || st.st_size > 65536) return fail(AppError::io("key store item is not a small file"));
  SecretBytes content(static_cast<std::size_t>(st.st_size));
  std::size_t total = 0;
  while (total < content.size()) {
    const auto got = ::read(fd.get(), content.data() + total, content.size() - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(io_failure());
    }
    // End of file before the size fstat reported means the file shrank; the check below turns that
    // into an error.
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  if (total != content.size()) return fail(AppError::io("key store item changed while it was read"));
  const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
  if (!is_valid_utf8(text)) return fail(AppError::io("key store item is not valid UTF-8 text"));
  return std::optional<SecretBytes>(std::move(content));
}

Status file_store_write(std::string_view service, std::string_view account, std::string_view secret) {
  const auto path = TRY(item_path(service, account));
  // The item path is root/service/account, so two parent_path steps give the store root.
  const auto store = path.parent_path().parent_path();
  std::error_code ec;
  // Folders above the root are created with default modes; only the root and the service folder
  // are made private.
  std::filesystem::create_directories(store.parent_path(), ec);
  if (ec) return fail(app_error_from_io(ec));
  TRY_STATUS(ensure_private_folder(store));
  TRY_STATUS(ensure_private_folder(path.parent_path()));
  return write_file_atomic(path, secret, 0600);
}

}  // namespace tessak::keystore
