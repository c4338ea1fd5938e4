#include "common/rooted_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdio.h>

#include <cerrno>
#include <chrono>

#include "common/files.hpp"
#include "common/planted_links.hpp"
#include "common/root_folder.hpp"
#include "common/unique_fd.hpp"
#include "common/utf8.hpp"

namespace tessak {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The components of a path below the root; Io for anything that would leave it.
Result<std::vector<std::string>> components_of(const std::filesystem::path& relative) {
  std::vector<std::string> parts;
  if (relative.is_absolute()) return fail(AppError::io("invalid path below the workspace: " + path_text(relative)));
  for (const auto& part : relative) {
    const std::string& name = part.native();
    if (name.empty()) continue;
    if (name == "." || name == ".." || name.find('\0') != std::string::npos) {
      return fail(AppError::io("invalid path below the workspace: " + path_text(relative)));
    }
    parts.push_back(name);
  }
  if (parts.empty()) return fail(AppError::io("invalid path below the workspace: " + path_text(relative)));
  return parts;
}

std::filesystem::path joined(const std::filesystem::path& root, const std::vector<std::string>& parts,
                             std::size_t count) {
  auto path = root;
  for (std::size_t i = 0; i < count; ++i) path /= parts[i];
  return path;
}

// Why opening `name` in `dir_fd` without following it failed: a link is named as such.
AppError open_error(int dir_fd, const std::string& name, int error, const std::filesystem::path& path) {
  struct stat info {};
  if ((error == ELOOP || error == ENOTDIR) && ::fstatat(dir_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(info.st_mode)) {
    return link_refused(path);
  }
  return app_error_from_errno(error);
}

// The root again, as a descriptor of its own for the walk to replace.
Result<UniqueFd> open_root(const RootFolder& root) {
  UniqueFd fd(::fcntl(root.fd(), F_DUPFD_CLOEXEC, 0));
  if (!fd) return fail(app_error_from_errno(errno));
  return fd;
}

// The root of the callers that still name it by its path: opened as given, and made first by
// the operations that create.
Result<std::optional<RootFolder>> root_by_name(const std::filesystem::path& root, bool create) {
  auto opened = open_root_as_given(root);
  if (opened) return std::optional<RootFolder>(std::move(*opened));
  if (create) {
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (ec) return fail(app_error_from_io(ec));
  } else if (std::error_code ec; !std::filesystem::exists(root, ec)) {
    return std::optional<RootFolder>{};
  }
  return std::optional<RootFolder>(TRY(open_root_as_given(root)));
}

// Opens the folder made of the first `count` parts below the open root folder, creating
// missing ones when asked; none when one is missing and nothing is created. A batch learns of
// the folders that got a new one. With no parts, the root itself is opened again.
Result<std::optional<UniqueFd>> walk_folders(int root_fd, const std::filesystem::path& root,
                                             const std::vector<std::string>& parts, std::size_t count, bool create,
                                             FlushBatch* batch) {
  UniqueFd current;
  if (count == 0) {
    current.reset(::fcntl(root_fd, F_DUPFD_CLOEXEC, 0));
    if (!current) return fail(app_error_from_errno(errno));
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& name = parts[i];
    const int at = i == 0 ? root_fd : current.get();
    UniqueFd next(::openat(at, name.c_str(), kFolderFlags));
    if (!next && errno == ENOENT) {
      if (!create) return std::optional<UniqueFd>{};
      if (::mkdirat(at, name.c_str(), 0777) != 0 && errno != EEXIST) return fail(app_error_from_errno(errno));
      if (batch) batch->add_written(at, 0);
      next.reset(::openat(at, name.c_str(), kFolderFlags));
    }
    if (!next) return fail(open_error(at, name, errno, joined(root, parts, i + 1)));
    current = std::move(next);
  }
  return std::optional<UniqueFd>(std::move(current));
}

// Opens the folder made of the first `count` parts, creating missing ones when asked; none
// when one is missing and nothing is created. A batch learns of the folders that got a new one.
Result<std::optional<UniqueFd>> open_folder(const RootFolder& root, const std::vector<std::string>& parts,
                                            std::size_t count, bool create, FlushBatch* batch = nullptr) {
  UniqueFd root_fd = TRY(open_root(root));
  if (count == 0) return std::optional<UniqueFd>(std::move(root_fd));
  return walk_folders(root_fd.get(), root.path(), parts, count, create, batch);
}

// The entry's own status, a link not followed; none when nothing (or nothing that can be
// looked at) is there.
std::optional<struct stat> entry_status(int dir_fd, const char* name) {
  struct stat info {};
  if (::fstatat(dir_fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return info;
}

RootedEntryType entry_type(const std::optional<struct stat>& status) {
  if (!status) return RootedEntryType::Other;
  if (S_ISLNK(status->st_mode)) return RootedEntryType::Link;
  if (S_ISDIR(status->st_mode)) return RootedEntryType::Folder;
  if (S_ISREG(status->st_mode)) return RootedEntryType::File;
  return RootedEntryType::Other;
}

RootedEntryType entry_type(int dir_fd, const char* name) { return entry_type(entry_status(dir_fd, name)); }

// The listing's own word on the type where the file system gives one, sparing a status call
// per entry; the status, never following a link, where it does not.
RootedEntryType entry_type(int dir_fd, unsigned char listed_type, const char* name) {
  switch (listed_type) {
    case DT_LNK: return RootedEntryType::Link;
    case DT_DIR: return RootedEntryType::Folder;
    case DT_REG: return RootedEntryType::File;
    case DT_UNKNOWN: return entry_type(dir_fd, name);
    default: return RootedEntryType::Other;
  }
}

Result<std::vector<RootedEntry>> entries_of(int dir_fd) {
  // Read straight from the open folder: a directory stream of its own would cost a copy of the
  // descriptor and the library's looks at it. The descriptor's reading position is shared with
  // every copy of it, which an earlier listing may have left at the end.
  if (::lseek(dir_fd, 0, SEEK_SET) < 0) return fail(app_error_from_errno(errno));
  std::vector<RootedEntry> entries;
  alignas(dirent64) char buffer[32768];
  while (true) {
    const auto got = ::getdents64(dir_fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(app_error_from_errno(errno));
    }
    if (got == 0) break;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      entries.push_back({std::string(name), entry_type(dir_fd, entry->d_type, entry->d_name)});
    }
  }
  return entries;
}

// Empties the open folder, depth first, without following any link inside it.
Status empty_folder(int dir_fd) {
  for (const auto& entry : TRY(entries_of(dir_fd))) {
    if (entry.type == RootedEntryType::Folder) {
      UniqueFd child(::openat(dir_fd, entry.name.c_str(), kFolderFlags));
      if (!child) return fail(app_error_from_errno(errno));
      TRY_STATUS(empty_folder(child.get()));
      if (::unlinkat(dir_fd, entry.name.c_str(), AT_REMOVEDIR) != 0) return fail(app_error_from_errno(errno));
    } else if (::unlinkat(dir_fd, entry.name.c_str(), 0) != 0 && errno != ENOENT) {
      return fail(app_error_from_errno(errno));
    }
  }
  return {};
}

// The open folder that holds the entry, which must exist, and the entry's name.
struct Parent {
  UniqueFd folder;
  std::string name;
};

Result<Parent> existing_parent(const RootFolder& root, const std::filesystem::path& relative) {
  auto parts = TRY(components_of(relative));
  auto folder = TRY(open_folder(root, parts, parts.size() - 1, false));
  if (!folder) return fail(app_error_from_errno(ENOENT));
  return Parent{std::move(*folder), std::move(parts.back())};
}

// Older than any write in progress: an atomic write lasts milliseconds, so a temporary file
// this old was left by a write that was cut short.
constexpr auto kStaleWriteAge = std::chrono::minutes(10);

bool is_stale(const struct stat& info) {
  const auto modified = std::chrono::system_clock::time_point(std::chrono::seconds(info.st_mtim.tv_sec));
  return std::chrono::system_clock::now() - modified >= kStaleWriteAge;
}

}  // namespace

namespace {

// The entry a replacement may go to, in its existing folder, with its status (none when nothing
// is there): a link or a folder at it is refused.
struct Replaceable {
  Parent parent;
  std::optional<struct stat> status;
};

Result<Replaceable> replaceable_entry(const RootFolder& root, const std::filesystem::path& relative) {
  if (relative.empty()) return fail(app_error_from_errno(EISDIR));
  auto parent = TRY(existing_parent(root, relative));
  // One look at the entry serves the refusals and the mode the replacement keeps.
  const auto status = entry_status(parent.folder.get(), parent.name.c_str());
  switch (entry_type(status)) {
    case RootedEntryType::Link: return fail(link_refused(root.path() / relative));
    case RootedEntryType::Folder: return fail(app_error_from_errno(EISDIR));
    default: break;
  }
  return Replaceable{std::move(parent), status};
}

}  // namespace

Status replace_file_below(const RootFolder& root, const std::filesystem::path& relative,
                          std::string_view content, std::optional<mode_t> mode) {
  const auto entry = TRY(replaceable_entry(root, relative));
  return write_file_atomic_over(entry.parent.folder.get(), entry.parent.name, entry.status, content, mode);
}

Result<bool> save_file_below(const RootFolder& root, const std::filesystem::path& relative,
                             std::string_view content, std::optional<mode_t> mode) {
  const auto entry = TRY(replaceable_entry(root, relative));
  if (!entry.status) return write_new_file_at(entry.parent.folder.get(), entry.parent.name, content, mode);
  TRY_STATUS(write_file_atomic_over(entry.parent.folder.get(), entry.parent.name, entry.status, content, mode));
  return true;
}

Status make_folder_below(const RootFolder& root, const std::filesystem::path& relative) {
  const auto parent = TRY(existing_parent(root, relative));
  if (::mkdirat(parent.folder.get(), parent.name.c_str(), 0777) != 0) return fail(app_error_from_errno(errno));
  return {};
}

Status rename_below(const RootFolder& root, const std::filesystem::path& from,
                    const std::filesystem::path& to) {
  const auto source = TRY(existing_parent(root, from));
  const auto target = TRY(existing_parent(root, to));
  const auto moved = [&](unsigned flags) {
    return ::renameat2(source.folder.get(), source.name.c_str(), target.folder.get(), target.name.c_str(), flags) == 0;
  };
  if (moved(RENAME_NOREPLACE)) return {};
  if (errno != EINVAL) return fail(app_error_from_errno(errno));
  // A file system that cannot refuse a replacement by itself (some network shares): the
  // destination is checked just before.
  struct stat info {};
  if (::fstatat(target.folder.get(), target.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    return fail(app_error_from_errno(EEXIST));
  }
  if (!moved(0)) return fail(app_error_from_errno(errno));
  return {};
}

Result<std::optional<struct stat>> status_below(const RootFolder& root,
                                                const std::filesystem::path& relative) {
  struct stat info {};
  if (relative.empty()) {
    if (::fstat(root.fd(), &info) != 0) return fail(app_error_from_errno(errno));
    return std::optional(info);
  }
  const auto parts = TRY(components_of(relative));
  const auto folder = TRY(open_folder(root, parts, parts.size() - 1, false));
  if (!folder) return std::optional<struct stat>{};
  if (::fstatat(folder->get(), parts.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::optional<struct stat>{};
    return fail(app_error_from_errno(errno));
  }
  return std::optional(info);
}

void remove_stale_write_temps_in(int folder_fd) {
  const auto entries = entries_of(folder_fd);
  if (!entries) return;
  for (const auto& entry : *entries) {
    if (entry.type != RootedEntryType::File || !is_atomic_write_temp_name(entry.name)) continue;
    struct stat info {};
    if (::fstatat(folder_fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !is_stale(info)) continue;
    ::unlinkat(folder_fd, entry.name.c_str(), 0);
  }
}

void remove_stale_write_temps_below(const RootFolder& root, const std::filesystem::path& relative) {
  const auto parts = relative.empty() ? Result<std::vector<std::string>>(std::vector<std::string>{}) : components_of(relative);
  if (!parts) return;
  const auto folder = open_folder(root, *parts, parts->size(), false);
  if (!folder || !*folder) return;
  remove_stale_write_temps_in((*folder)->get());
}


Result<std::optional<UniqueFd>> open_sub_folder(int folder_fd, const std::string& name) {
  UniqueFd folder(::openat(folder_fd, name.c_str(), kFolderFlags));
  if (folder) return std::optional<UniqueFd>(std::move(folder));
  // A link is ELOOP, or ENOTDIR on some kernels, as is any other file.
  if (errno == ELOOP || errno == ENOTDIR || errno == ENOENT) return std::optional<UniqueFd>{};
  return fail(app_error_from_errno(errno));
}

Result<std::vector<RootedEntry>> list_open_folder(int folder_fd) { return entries_of(folder_fd); }

Status create_folders_below(const RootFolder& root, const std::filesystem::path& relative) {
  TRY(make_folders_below(root, relative));
  return {};
}

Result<UniqueFd> make_folders_below(const RootFolder& root, const std::filesystem::path& relative) {
  const auto parts = TRY(components_of(relative));
  auto folder = TRY(open_folder(root, parts, parts.size(), true));
  // Opening with create always gives a folder; the check keeps the compiler from doubting it.
  if (!folder) return fail(app_error_from_errno(ENOENT));
  return std::move(*folder);
}

Status write_file_below(const RootFolder& root, const std::filesystem::path& relative,
                        std::string_view content, std::optional<mode_t> mode, FlushBatch* batch) {
  return write_file_below(root.fd(), root.path(), relative, content, mode, batch);
}

Status write_file_below(int folder_fd, const std::filesystem::path& folder, const std::filesystem::path& relative,
                        std::string_view content, std::optional<mode_t> mode, FlushBatch* batch) {
  const auto parts = TRY(components_of(relative));
  if (parts.size() == 1) return write_file_in(folder_fd, parts.back(), content, folder / relative, mode, batch);
  const auto parent = TRY(walk_folders(folder_fd, folder, parts, parts.size() - 1, true, batch));
  if (!parent) return fail(app_error_from_errno(ENOENT));
  return write_file_in(parent->get(), parts.back(), content, folder / relative, mode, batch);
}

Status write_file_in(int folder_fd, const std::string& name, std::string_view content,
                     const std::filesystem::path& shown, std::optional<mode_t> mode, FlushBatch* batch) {
  // One look at the entry serves the refusal and the mode the replacement keeps.
  const auto status = entry_status(folder_fd, name.c_str());
  if (entry_type(status) == RootedEntryType::Link) return fail(link_refused(shown));
  return write_file_atomic_over(folder_fd, name, status, content, mode, batch);
}

Result<UniqueFd> make_folders_in(int root_fd, const std::filesystem::path& root, const std::filesystem::path& relative,
                                 FlushBatch* batch) {
  const auto parts = relative.empty() ? std::vector<std::string>{} : TRY(components_of(relative));
  auto folder = TRY(walk_folders(root_fd, root, parts, parts.size(), true, batch));
  if (!folder) return fail(app_error_from_errno(ENOENT));
  return std::move(*folder);
}

namespace {

// What a file of an open folder gave (`got`, with the error number of its opening), as the
// readers below the root answer it: a missing file is none, a refused link is named as such.
template <class T>
Result<std::optional<T>> found_in(int folder_fd, const std::string& name, const std::filesystem::path& shown,
                                  Result<T> got, int open_failure) {
  if (got) return std::optional<T>(std::move(*got));
  if (open_failure == ENOENT) return std::optional<T>{};
  if (open_failure != 0) return fail(open_error(folder_fd, name, open_failure, shown));
  return fail(std::move(got).error());
}

}  // namespace

Result<std::optional<std::string>> read_file_in(int folder_fd, const std::string& name,
                                                const std::filesystem::path& shown, std::size_t max_bytes) {
  int open_failure = 0;
  auto text = read_regular_file_at(folder_fd, name.c_str(), O_NOFOLLOW, shown, max_bytes, &open_failure);
  return found_in(folder_fd, name, shown, std::move(text), open_failure);
}

Result<std::optional<OpenedFile>> open_file_in(int folder_fd, const std::string& name,
                                               const std::filesystem::path& shown) {
  int open_failure = 0;
  auto opened = open_regular_file_at(folder_fd, name.c_str(), O_NOFOLLOW, shown, &open_failure);
  return found_in(folder_fd, name, shown, std::move(opened), open_failure);
}

Result<std::optional<std::string>> read_file_below(const RootFolder& root,
                                                   const std::filesystem::path& relative, std::size_t max_bytes) {
  const auto parts = TRY(components_of(relative));
  const auto folder = TRY(open_folder(root, parts, parts.size() - 1, false));
  if (!folder) return std::optional<std::string>{};
  return read_file_in(folder->get(), parts.back(), root.path() / relative, max_bytes);
}

Result<std::optional<UniqueFd>> open_folder_below(const RootFolder& root,
                                                  const std::filesystem::path& relative) {
  const auto parts = relative.empty() ? std::vector<std::string>{} : TRY(components_of(relative));
  return open_folder(root, parts, parts.size(), false);
}

Result<std::optional<std::vector<RootedEntry>>> list_below(const RootFolder& root,
                                                           const std::filesystem::path& relative) {
  const auto folder = TRY(open_folder_below(root, relative));
  if (!folder) return std::optional<std::vector<RootedEntry>>{};
  return std::optional<std::vector<RootedEntry>>(TRY(entries_of(folder->get())));
}

Status remove_below(const RootFolder& root, const std::filesystem::path& relative) {
  const auto parts = TRY(components_of(relative));
  const auto folder = TRY(open_folder(root, parts, parts.size() - 1, false));
  if (!folder) return {};
  const std::string& name = parts.back();
  UniqueFd target(::openat(folder->get(), name.c_str(), kFolderFlags));
  if (target) {
    TRY_STATUS(empty_folder(target.get()));
    if (::unlinkat(folder->get(), name.c_str(), AT_REMOVEDIR) != 0) return fail(app_error_from_errno(errno));
    return {};
  }
  // Not a folder (a file, a link, or nothing): the entry itself goes.
  if (::unlinkat(folder->get(), name.c_str(), 0) != 0 && errno != ENOENT) return fail(app_error_from_errno(errno));
  return {};
}

// For the callers that name their root by its path: opened by that name at each call.

Status create_folders_below(const std::filesystem::path& root, const std::filesystem::path& relative) {
  return create_folders_below(*TRY(root_by_name(root, true)), relative);
}

Result<UniqueFd> make_folders_below(const std::filesystem::path& root, const std::filesystem::path& relative) {
  return make_folders_below(*TRY(root_by_name(root, true)), relative);
}

Status write_file_below(const std::filesystem::path& root, const std::filesystem::path& relative,
                        std::string_view content, std::optional<mode_t> mode, FlushBatch* batch) {
  TRY(components_of(relative));
  const auto folder = TRY(root_by_name(root, true));
  return write_file_below(*folder, relative, content, mode, batch);
}

Result<std::optional<std::string>> read_file_below(const std::filesystem::path& root,
                                                   const std::filesystem::path& relative, std::size_t max_bytes) {
  TRY(components_of(relative));
  const auto folder = TRY(root_by_name(root, false));
  if (!folder) return std::optional<std::string>{};
  return read_file_below(*folder, relative, max_bytes);
}

Result<std::optional<UniqueFd>> open_folder_below(const std::filesystem::path& root,
                                                  const std::filesystem::path& relative) {
  const auto folder = TRY(root_by_name(root, false));
  if (!folder) return std::optional<UniqueFd>{};
  return open_folder_below(*folder, relative);
}

Result<std::optional<std::vector<RootedEntry>>> list_below(const std::filesystem::path& root,
                                                           const std::filesystem::path& relative) {
  const auto folder = TRY(root_by_name(root, false));
  if (!folder) return std::optional<std::vector<RootedEntry>>{};
  return list_below(*folder, relative);
}

Status replace_file_below(const std::filesystem::path& root, const std::filesystem::path& relative,
                          std::string_view content, std::optional<mode_t> mode) {
  if (relative.empty()) return fail(app_error_from_errno(EISDIR));
  const auto folder = TRY(root_by_name(root, false));
  if (!folder) return fail(app_error_from_errno(ENOENT));
  return replace_file_below(*folder, relative, content, mode);
}

Status make_folder_below(const std::filesystem::path& root, const std::filesystem::path& relative) {
  const auto folder = TRY(root_by_name(root, false));
  if (!folder) return fail(app_error_from_errno(ENOENT));
  return make_folder_below(*folder, relative);
}

Status rename_below(const std::filesystem::path& root, const std::filesystem::path& from,
                    const std::filesystem::path& to) {
  const auto folder = TRY(root_by_name(root, false));
  if (!folder) return fail(app_error_from_errno(ENOENT));
  return rename_below(*folder, from, to);
}

Result<std::optional<struct stat>> status_below(const std::filesystem::path& root,
                                                const std::filesystem::path& relative) {
  if (relative.empty()) return status_below(TRY(open_root_as_given(root)), relative);
  TRY(components_of(relative));
  const auto folder = TRY(root_by_name(root, false));
  if (!folder) return std::optional<struct stat>{};
  return status_below(*folder, relative);
}

void remove_stale_write_temps_below(const std::filesystem::path& root, const std::filesystem::path& relative) {
  const auto folder = open_root_as_given(root);
  if (folder) remove_stale_write_temps_below(*folder, relative);
}

Status remove_below(const std::filesystem::path& root, const std::filesystem::path& relative) {
  TRY(components_of(relative));
  const auto folder = TRY(root_by_name(root, false));
  if (!folder) return {};
  return remove_below(*folder, relative);
}

Result<UniqueFd> open_root_folder(const std::filesystem::path& root) {
  UniqueFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return fail(app_error_from_errno(errno));
  return fd;
}

}  // namespace tessak
