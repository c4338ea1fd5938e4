#include "common/files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "common/byte_size.hpp"
#include "common/crypto/random.hpp"
#include "common/encoding/hex.hpp"
#include "common/unique_fd.hpp"
#include "common/utf8.hpp"

namespace tessak {
namespace {

// The first read of a file: all of a record or a common note at once, while a larger file
// takes memory only as its bytes come.
constexpr std::size_t kFirstReadStep = std::size_t{1} << 20;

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

// One read, made again when a signal cuts it short. Only the opening of a file is not to wait:
// a file system that takes O_NONBLOCK to heart for reads too gets it cleared once, and the read
// is made again. On failure the error number is left in errno.
ssize_t read_some(int fd, char* into, std::size_t size, bool& waits_cleared) {
  while (true) {
    const auto got = ::read(fd, into, size);
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    if (errno == EAGAIN && !waits_cleared) {
      waits_cleared = true;
      const int status_flags = ::fcntl(fd, F_GETFL);
      if (status_flags >= 0 && ::fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK) == 0) continue;
      errno = EAGAIN;
    }
    return got;
  }
}

}  // namespace

mode_t permission_bits(mode_t mode) { return mode & 0777; }

Result<OpenedFile> open_regular_file_at(int dir_fd, const char* name, int flags, const std::filesystem::path& shown,
                                        int* open_error) {
  const auto not_regular = [&] { return fail(AppError::io(path_text(shown) + " is not a regular file")); };
  UniqueFd fd(::openat(dir_fd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | flags));
  if (!fd) {
    const int error = errno;
    // What opening a socket, or a device without its hardware, gives.
    if (error == ENXIO) return not_regular();
    if (open_error) *open_error = error;
    return fail(app_error_from_errno(error));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(app_error_from_errno(errno));
  if (S_ISDIR(info.st_mode)) return fail(app_error_from_errno(EISDIR));
  if (!S_ISREG(info.st_mode)) return not_regular();
  return OpenedFile{std::move(fd), info};
}

Result<std::string> read_regular_file_at(int dir_fd, const char* name, int flags, const std::filesystem::path& shown,
                                         std::size_t max_bytes, int* open_error) {
  const auto too_large = [&] {
    return fail(AppError::io(fmt::format("{} is larger than {}, the most that is read of such a file",
                                         path_text(shown), byte_size_text(max_bytes))));
  };
  const auto opened = TRY(open_regular_file_at(dir_fd, name, flags, shown, open_error));
  const int fd = opened.fd.get();
  const struct stat& info = opened.info;
  const auto size = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
  if (size > max_bytes) return too_large();
  // Asked for a byte more than its status says, a file answers short once it has given them
  // all, so a small file is read in one call. The first step is capped all the same: a size
  // claimed is no size read. A file that gives no size (as the kernel's own files do) is read
  // until a read answers nothing, in steps that grow with what came, up to past the bound.
  // Read a page past the bound, not a byte: a kernel file may answer only in whole records
  // (eight bytes each for some), and refuse a read of less.
  const std::size_t limit = max_bytes + 4096;
  std::string out;
  std::size_t asked = std::min({size > 0 ? size + 1 : kFirstReadStep, kFirstReadStep, limit});
  bool waits_cleared = false;
  while (true) {
    const std::size_t had = out.size();
    out.resize(had + asked);
    const auto got = read_some(fd, out.data() + had, asked, waits_cleared);
    const int read_error = errno;
    if (got < 0) return fail(app_error_from_errno(read_error));
    out.resize(had + static_cast<std::size_t>(got));
    if (out.size() > max_bytes) return too_large();
    if (got == 0 || (size > 0 && static_cast<std::size_t>(got) < asked && out.size() >= size)) break;
    // More may follow (the file is larger than its first step, or grew since its status was
    // taken).
    asked = std::min(std::max(out.size(), kFirstReadStep), limit - out.size());
  }
  return out;
}

Result<std::string> read_file_text(const std::filesystem::path& path, std::size_t max_bytes) {
  return read_regular_file_at(AT_FDCWD, path.c_str(), 0, path, max_bytes);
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

namespace {

// The mode a replacement is given: an explicit mode wins; else the file takes the mode of the
// regular file it will replace (`existing`, its status); none for a new file, which gets 0666
// less the umask, which open() applies by itself. Either way only the permission bits are kept.
std::optional<mode_t> replacement_mode(std::optional<mode_t> mode, const struct stat* existing) {
  if (mode) return permission_bits(*mode);
  if (existing && S_ISREG(existing->st_mode)) return permission_bits(existing->st_mode);
  return std::nullopt;
}

// The same, looking at what is at `target` in the open folder now.
std::optional<mode_t> replacement_mode_at(int dir_fd, const std::string& target, std::optional<mode_t> mode) {
  if (mode) return replacement_mode(mode, nullptr);
  struct stat existing {};
  if (::fstatat(dir_fd, target.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return replacement_mode(std::nullopt, &existing);
}

// What goes into a new file: it writes to the open file and answers how many bytes it wrote.
using FileFiller = std::function<Result<std::size_t>(int fd)>;

FileFiller content_filler(std::string_view content) {
  return [content](int fd) -> Result<std::size_t> {
    TRY_STATUS(write_all(fd, content));
    return content.size();
  };
}

// The bytes of the open file `source_fd` from where it stands to its end, a chunk at a time: a
// file of any size costs one chunk of memory.
FileFiller stream_filler(int source_fd) {
  return [source_fd](int fd) -> Result<std::size_t> {
    constexpr std::size_t kChunk = std::size_t{256} << 10;
    const auto chunk = std::make_unique_for_overwrite<char[]>(kChunk);
    bool waits_cleared = false;
    std::size_t total = 0;
    while (true) {
      const auto got = read_some(source_fd, chunk.get(), kChunk, waits_cleared);
      if (got < 0) return fail(app_error_from_errno(errno));
      if (got == 0) return total;
      TRY_STATUS(write_all(fd, std::string_view(chunk.get(), static_cast<std::size_t>(got))));
      total += static_cast<std::size_t>(got);
    }
  };
}

struct TempFile {
  std::string name;
  std::size_t bytes = 0;
};

// Fills a new temporary file beside `target` in the open folder, flushed to disk when asked,
// with the mode replacement_mode chose; its name and size. A file that cannot be made whole is
// removed.
Result<TempFile> write_temp_file(int dir_fd, const std::string& target, const FileFiller& fill,
                                 std::optional<mode_t> forced_mode, bool flush) {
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
  auto written = fill(fd.get());
  if (!written) return abandon(std::move(written).error());
  if (flush && ::fsync(fd.get()) != 0) return abandon(app_error_from_errno(errno));
  return TempFile{std::move(temp_name), *written};
}

// Renames the temporary file over the target; a temporary file that cannot take its place is
// removed.
Status put_temp_in_place(int dir_fd, const std::string& temp_name, const std::string& target) {
  if (::renameat(dir_fd, temp_name.c_str(), dir_fd, target.c_str()) != 0) {
    const int error = errno;
    ::unlinkat(dir_fd, temp_name.c_str(), 0);
    return fail(app_error_from_errno(error));
  }
  return {};
}

Status replace_with_temp_file(int dir_fd, const std::string& target, const FileFiller& fill,
                              std::optional<mode_t> forced_mode, FlushBatch* batch) {
  const auto temp = TRY(write_temp_file(dir_fd, target, fill, forced_mode, batch == nullptr));
  TRY_STATUS(put_temp_in_place(dir_fd, temp.name, target));
  if (batch) batch->add_written(dir_fd, temp.bytes);
  return {};
}

}  // namespace

Status write_file_atomic_at(int dir_fd, std::string_view name, std::string_view content, std::optional<mode_t> mode,
                            FlushBatch* batch) {
  const std::string target(name);
  return replace_with_temp_file(dir_fd, target, content_filler(content), replacement_mode_at(dir_fd, target, mode),
                                batch);
}

Status write_file_atomic_from(int dir_fd, std::string_view name, int source_fd, std::optional<mode_t> mode,
                              FlushBatch* batch) {
  const std::string target(name);
  return replace_with_temp_file(dir_fd, target, stream_filler(source_fd), replacement_mode_at(dir_fd, target, mode),
                                batch);
}

Result<bool> write_file_atomic_at_if(int dir_fd, std::string_view name, std::string_view content,
                                     const std::function<bool()>& unchanged) {
  const std::string target(name);
  const auto temp = TRY(write_temp_file(dir_fd, target, content_filler(content),
                                        replacement_mode_at(dir_fd, target, std::nullopt), true));
  if (!unchanged()) {
    ::unlinkat(dir_fd, temp.name.c_str(), 0);
    return false;
  }
  TRY_STATUS(put_temp_in_place(dir_fd, temp.name, target));
  return true;
}

Status write_file_atomic_over(int dir_fd, std::string_view name, const std::optional<struct stat>& seen,
                              std::string_view content, std::optional<mode_t> mode, FlushBatch* batch) {
  return replace_with_temp_file(dir_fd, std::string(name), content_filler(content),
                                replacement_mode(mode, seen ? &*seen : nullptr), batch);
}

Result<NewFile> NewFile::write(int dir_fd, std::string_view name_hint, std::string_view content,
                               std::optional<mode_t> mode, FlushBatch* batch) {
  UniqueFd folder(::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0));
  if (!folder) return fail(app_error_from_errno(errno));
  auto temp = TRY(write_temp_file(folder.get(), std::string(name_hint), content_filler(content),
                                  replacement_mode(mode, nullptr), batch == nullptr));
  return NewFile(std::move(folder), std::move(temp.name), temp.bytes, batch);
}

NewFile::~NewFile() {
  if (folder_ && !temp_name_.empty()) ::unlinkat(folder_.get(), temp_name_.c_str(), 0);
}

Result<bool> NewFile::place_as(std::string_view name) {
  if (placed()) return fail(AppError::other("a new file was given a second name"));
  const std::string target(name);
  const int folder = folder_.get();
  const auto done = [&] {
    temp_name_.clear();
    if (batch_) batch_->add_written(folder, bytes_);
    return true;
  };
  if (::renameat2(folder, temp_name_.c_str(), folder, target.c_str(), RENAME_NOREPLACE) == 0) return done();
  if (errno == EEXIST) return false;
  if (errno != EINVAL) return fail(app_error_from_errno(errno));
  // A file system that cannot refuse a replacing rename (some network shares) still refuses a
  // second link at a taken name.
  if (::linkat(folder, temp_name_.c_str(), folder, target.c_str(), 0) == 0) {
    ::unlinkat(folder, temp_name_.c_str(), 0);
    return done();
  }
  if (errno == EEXIST) return false;
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return fail(app_error_from_errno(errno));
  // Nor links (some FUSE and FAT file systems): the name is looked at just before the rename,
  // the most such a file system allows.
  struct stat info {};
  if (::fstatat(folder, target.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return false;
  if (::renameat(folder, temp_name_.c_str(), folder, target.c_str()) != 0) return fail(app_error_from_errno(errno));
  return done();
}

Result<FileIdentity> NewFile::identity() const {
  if (placed()) return fail(AppError::other("a placed file's identity is asked too late"));
  struct stat info {};
  if (::fstatat(folder_.get(), temp_name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return fail(app_error_from_errno(errno));
  return FileIdentity{info.st_dev, info.st_ino};
}

Result<bool> remove_if_same_file(int dir_fd, std::string_view name, const FileIdentity& identity) {
  const std::string entry(name);
  struct stat info {};
  if (::fstatat(dir_fd, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return false;
    return fail(app_error_from_errno(errno));
  }
  if (!(FileIdentity{info.st_dev, info.st_ino} == identity)) return false;
  if (::unlinkat(dir_fd, entry.c_str(), 0) != 0) return fail(app_error_from_errno(errno));
  return true;
}

Result<bool> write_new_file_at(int dir_fd, std::string_view name, std::string_view content,
                               std::optional<mode_t> mode, FlushBatch* batch) {
  auto file = TRY(NewFile::write(dir_fd, name, content, mode, batch));
  return file.place_as(name);
}

FlushBatch::~FlushBatch() {
  for (const auto& file : staged_) ::unlinkat(staged_folders_[file.folder].fd.get(), file.temp_name.c_str(), 0);
}

namespace {

// The open folder's status; none when it cannot be read.
std::optional<struct stat> folder_status(int dir_fd) {
  struct stat info {};
  if (::fstat(dir_fd, &info) != 0) return std::nullopt;
  return info;
}

}  // namespace

std::size_t FlushBatch::index_in(std::vector<Folder>& list, int dir_fd, const struct stat* info, bool by_inode) {
  for (std::size_t i = 0; info && i < list.size(); ++i) {
    if (list[i].device == info->st_dev && (!by_inode || list[i].inode == info->st_ino)) return i;
  }
  // A folder whose descriptor cannot be copied is caught by flush(), which cannot flush it.
  list.push_back({UniqueFd(::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0)), info ? info->st_dev : 0, info ? info->st_ino : 0});
  return list.size() - 1;
}

void FlushBatch::add_written(int dir_fd, std::size_t bytes) {
  const auto info = folder_status(dir_fd);
  index_in(file_systems_, dir_fd, info ? &*info : nullptr, false);
  bytes_ += bytes;
}

Status FlushBatch::stage(const std::filesystem::path& path, std::string_view content) {
  const auto parent = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  if (ec) return fail(app_error_from_io(ec));
  UniqueFd folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return fail(app_error_from_errno(errno));
  return stage_in(folder.get(), path.filename().native(), content, path);
}

Status FlushBatch::stage_in(int dir_fd, std::string_view name, std::string_view content,
                            const std::filesystem::path& path) {
  std::string target(name);
  auto temp = TRY(write_temp_file(dir_fd, target, content_filler(content),
                                  replacement_mode_at(dir_fd, target, std::nullopt), false));
  // One look at the folder serves both lists.
  const auto info = folder_status(dir_fd);
  const struct stat* seen = info ? &*info : nullptr;
  index_in(file_systems_, dir_fd, seen, false);
  bytes_ += content.size();
  staged_.push_back({index_in(staged_folders_, dir_fd, seen, true), std::move(temp.name), std::move(target), path});
  return {};
}

bool FlushBatch::stages(const std::filesystem::path& path) const {
  return std::any_of(staged_.begin(), staged_.end(), [&](const Staged& file) { return file.path == path; });
}

Status FlushBatch::flush(const std::function<void()>& before_placing) {
  const auto flushed = [](const Folder& folder, int (*flush)(int)) -> Status {
    if (!folder.fd) return fail(app_error_from_errno(EBADF));
    if (flush(folder.fd.get()) != 0) return fail(app_error_from_errno(errno));
    return {};
  };
  for (const auto& file_system : file_systems_) TRY_STATUS(flushed(file_system, ::syncfs));
  if (!staged_.empty() && before_placing) before_placing();
  while (!staged_.empty()) {
    const auto& file = staged_.front();
    const int folder = staged_folders_[file.folder].fd.get();
    if (::renameat(folder, file.temp_name.c_str(), folder, file.name.c_str()) != 0) return fail(app_error_from_errno(errno));
    staged_.erase(staged_.begin());
  }
  for (const auto& folder : staged_folders_) TRY_STATUS(flushed(folder, ::fsync));
  file_systems_.clear();
  staged_folders_.clear();
  bytes_ = 0;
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
