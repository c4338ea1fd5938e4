#include "runbooks/runbook_walk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "common/files.hpp"
#include "common/parallel.hpp"
#include "common/path_parts.hpp"
#include "common/unique_fd.hpp"
#include "common/utf8.hpp"

namespace tessak {
namespace {

using FolderKey = std::pair<dev_t, ino_t>;

std::string joined(const std::string& folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path += folder;
  if (!folder.empty() && !folder.ends_with('/')) path += '/';
  path += name;
  return path;
}

std::int64_t nanoseconds(const timespec& time) { return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec; }

RunbookFileStamp stamp_of(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

// Links to folders are followed, so a link back to an ancestor would make the walk endless;
// such a folder is entered only once along any one branch. Folders that link to the same
// folder more than once are walked by every path: the walk's bound ends that.
// Each folder is held open while its entries are looked at, and they are looked up beside it:
// a path through many folders and links would otherwise be resolved anew for every entry.
// Paths are joined as text: a path object would take every one apart into its components,
// which for thousands of files is megabytes of heap that a first search must grow.
class RunbookFolderWalk {
 public:
  RunbookFolderWalk(const std::filesystem::path& notes_root, std::vector<RunbookFile>& files,
                    std::vector<LeftOutFile>& left_out)
      : notes_root_(notes_root), files_(files), left_out_(left_out), links_(notes_root) {}

  // Enters the folder `name` of the open folder `parent_fd` (`path` as walked) when it is what
  // the walk saw there (`seen`, for all but the first). False when the walk met its bound: it
  // ends there.
  bool folder(int parent_fd, const char* name, int flags, const std::string& path, const FolderKey* seen) {
    UniqueFd fd(::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | flags));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0) return true;
    const FolderKey key{info.st_dev, info.st_ino};
    if ((seen && key != *seen) || ancestors_.contains(key)) return true;
    const auto close = [](DIR* d) { ::closedir(d); };
    const std::unique_ptr<DIR, decltype(close)> dir(::fdopendir(fd.get()), close);
    if (!dir) return true;
    fd.release();
    ancestors_.insert(key);
    const bool go_on = entries(dir.get(), path);
    ancestors_.erase(key);
    return go_on;
  }

 private:
  bool entries(DIR* dir, const std::string& folder) {
    const int dir_fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (!budget_.take()) {
        left_out_.push_back({notes_relative_text(notes_root_, joined(folder, name)), 0, LeftOutReason::PastWalk});
        return false;
      }
      if (name.starts_with('.')) continue;
      if (entry->d_type == DT_REG && !is_markdown_name(name)) continue;
      struct stat own {};
      const bool is_folder =
          entry->d_type == DT_DIR ||
          (::fstatat(dir_fd, entry->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(own.st_mode));
      if (is_folder) {
        // A folder met as itself is not followed should it have become a link since.
        if (!this->folder(dir_fd, entry->d_name, O_NOFOLLOW, joined(folder, name), nullptr)) return false;
        continue;
      }
      if (S_ISREG(own.st_mode)) {
        if (is_markdown_name(name)) {
          files_.push_back({joined(folder, name), static_cast<std::uint64_t>(own.st_size), stamp_of(own)});
        }
        continue;
      }
      struct stat target {};
      if (!S_ISLNK(own.st_mode) || ::fstatat(dir_fd, entry->d_name, &target, 0) != 0) continue;
      const bool leads_to_folder = S_ISDIR(target.st_mode);
      // Opening a pipe or a device to read it could wait forever.
      if (!leads_to_folder && !(S_ISREG(target.st_mode) && is_markdown_name(name))) continue;
      const auto path = joined(folder, name);
      const auto size = leads_to_folder ? 0 : static_cast<std::uint64_t>(target.st_size);
      // A folder kept elsewhere is searched when its user linked it in; a link that another
      // user who may write here planted, to a file of the user's, would carry that file into
      // the answers, the assistant's memory and shared copies.
      if (own.st_uid != user_ && links_.leads_outside(path, target)) {
        left_out_.push_back({notes_relative_text(notes_root_, path), size, LeftOutReason::ForeignLink});
        continue;
      }
      if (!leads_to_folder) {
        files_.push_back({path, size, std::nullopt});
        continue;
      }
      const FolderKey seen{target.st_dev, target.st_ino};
      if (!this->folder(dir_fd, entry->d_name, 0, path, &seen)) return false;
    }
    return true;
  }

  const std::filesystem::path& notes_root_;
  std::vector<RunbookFile>& files_;
  std::vector<LeftOutFile>& left_out_;
  NotesLinkTargets links_;
  WalkBudget budget_;
  std::set<FolderKey> ancestors_;
  const uid_t user_ = ::geteuid();
};

}  // namespace

std::vector<RunbookFile> list_runbook_files_within_budget(const std::filesystem::path& notes_root,
                                                          const std::filesystem::path& folder,
                                                          std::vector<LeftOutFile>& left_out) {
  std::vector<RunbookFile> files;
  RunbookFolderWalk(notes_root, files, left_out).folder(AT_FDCWD, folder.c_str(), 0, folder.native(), nullptr);
  ReadBudget budget;
  std::erase_if(files, [&](const RunbookFile& file) {
    const auto reason = budget.take(file.size);
    if (reason) left_out.push_back({notes_relative_text(notes_root, file.path), file.size, *reason});
    return reason.has_value();
  });
  return files;
}

std::optional<RunbookRecord> read_runbook(const std::filesystem::path& notes_root, const RunbookFile& walked) {
  const std::filesystem::path file(walked.path);
  // A file the walk saw as itself is not followed should it have become a link since.
  auto text = walked.stamp ? read_regular_file_at(AT_FDCWD, file.c_str(), O_NOFOLLOW, file, walked.size)
                           : read_file_text(file, walked.size);
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  auto front_matter = parse_front_matter(std::move(*text));
  RunbookRecord record;
  record.id = path_text(file);
  record.rel_path = notes_relative_text(notes_root, file);
  record.title = settle_title(front_matter, file);
  record.date = settle_date(front_matter, file, /*follow_links=*/false);
  record.tags = std::move(front_matter.tags);
  record.body = std::move(front_matter.body);
  return record;
}

std::vector<RunbookRecord> collect_runbooks(const std::filesystem::path& notes_root,
                                            const std::filesystem::path& folder, std::vector<LeftOutFile>& left_out) {
  const auto files = list_runbook_files_within_budget(notes_root, folder, left_out);
  std::vector<std::optional<RunbookRecord>> slots(files.size());
  parallel_for(files.size(), [&](std::size_t i) { slots[i] = read_runbook(notes_root, files[i]); }, 32);

  std::vector<RunbookRecord> records;
  records.reserve(slots.size());
  for (auto& slot : slots) {
    if (slot) records.push_back(std::move(*slot));
  }
  return records;
}

}  // namespace tessak
