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

struct RunbookFolderRoute {
  // The folder the walk started at, held open.
  RootFolder start;
  // The folder as walked: the start's path and the names below it, from `below_at` on.
  std::string path;
  std::size_t below_at = 0;
  // What the walk found the folder to be.
  std::pair<dev_t, ino_t> key{};
};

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

// The folder again, from the open folder the walk started at: none when the names below it lead
// anywhere but to the very folder the walk found there. What is read in it is then read where the
// walk looked, whatever was swapped for a link on the way meanwhile; and the names are resolved
// in one look-up, as deep as the walk went.
std::optional<RootFolder> open_route(const RunbookFolderRoute& route) {
  if (route.below_at >= route.path.size()) return route.start;
  UniqueFd fd(::openat(route.start.fd(), route.path.c_str() + route.below_at,
                       O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (!fd || ::fstat(fd.get(), &info) != 0 || FolderKey{info.st_dev, info.st_ino} != route.key) return std::nullopt;
  return RootFolder(std::move(fd), route.path);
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
  RunbookFolderWalk(const RootFolder& notes_root, std::vector<RunbookFile>& files, std::vector<LeftOutFile>& left_out)
      : notes_root_(notes_root.path()), files_(files), left_out_(left_out), links_(notes_root.path()) {}

  // Walks the open folder, listed through a descriptor of its own.
  void start(const RootFolder& folder) {
    auto route = std::make_shared<RunbookFolderRoute>(RunbookFolderRoute{folder, folder.path().native()});
    route->below_at = route->path.size();
    // The names below the start follow its path and the separator that joined() puts after it.
    below_at_ = route->path.size() + (route->path.ends_with('/') ? 0 : 1);
    folder_entered(folder.fd(), ".", 0, nullptr, std::move(route));
  }

 private:
  // Enters the folder `name` of the open folder `parent_fd` when it is what the walk saw there
  // (`seen`, for all but the first); `route` says how it was reached, its key still to be told.
  // False when the walk met its bound: it ends there.
  bool folder_entered(int parent_fd, const char* name, int flags, const FolderKey* seen,
                      std::shared_ptr<RunbookFolderRoute> route) {
    UniqueFd fd(::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | flags));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0) return true;
    const FolderKey key{info.st_dev, info.st_ino};
    if ((seen && key != *seen) || ancestors_.contains(key)) return true;
    const auto close = [](DIR* d) { ::closedir(d); };
    const std::unique_ptr<DIR, decltype(close)> dir(::fdopendir(fd.get()), close);
    if (!dir) return true;
    fd.release();
    route->key = key;
    ancestors_.insert(key);
    const bool go_on = entries(dir.get(), std::move(route));
    ancestors_.erase(key);
    return go_on;
  }

  bool folder(int parent_fd, const char* name, bool through_link, const FolderKey* seen,
              const RunbookFolderRoute& parent) {
    auto route = std::make_shared<RunbookFolderRoute>(RunbookFolderRoute{parent.start, joined(parent.path, name)});
    route->below_at = below_at_;
    // A folder met as itself is not followed should it have become a link since.
    return folder_entered(parent_fd, name, through_link ? 0 : O_NOFOLLOW, seen, std::move(route));
  }

  bool entries(DIR* dir, std::shared_ptr<const RunbookFolderRoute> route) {
    const int dir_fd = ::dirfd(dir);
    const std::string& folder = route->path;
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
        if (!this->folder(dir_fd, entry->d_name, false, nullptr, *route)) return false;
        continue;
      }
      if (S_ISREG(own.st_mode)) {
        if (is_markdown_name(name)) {
          auto path = joined(folder, name);
          const auto name_at = path.size() - name.size();
          files_.push_back({std::move(path), static_cast<std::uint64_t>(own.st_size), stamp_of(own), route, name_at,
                            {}, own.st_mtim});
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
      if (own.st_uid != user_ && links_.leads_outside(dir_fd, entry->d_name, path, target)) {
        left_out_.push_back({notes_relative_text(notes_root_, path), size, LeftOutReason::ForeignLink});
        continue;
      }
      if (!leads_to_folder) {
        files_.push_back({path, size, std::nullopt, route, path.size() - name.size(), {target.st_dev, target.st_ino},
                          own.st_mtim});
        continue;
      }
      const FolderKey seen{target.st_dev, target.st_ino};
      if (!this->folder(dir_fd, entry->d_name, true, &seen, *route)) return false;
    }
    return true;
  }

  std::filesystem::path notes_root_;
  std::vector<RunbookFile>& files_;
  std::vector<LeftOutFile>& left_out_;
  NotesLinkTargets links_;
  WalkBudget budget_;
  std::set<FolderKey> ancestors_;
  std::size_t below_at_ = 0;
  const uid_t user_ = ::geteuid();
};

}  // namespace

std::vector<RunbookFile> list_runbook_files_within_budget(const RootFolder& notes_root, const RootFolder& folder,
                                                          std::vector<LeftOutFile>& left_out) {
  std::vector<RunbookFile> files;
  RunbookFolderWalk(notes_root, files, left_out).start(folder);
  ReadBudget budget;
  std::erase_if(files, [&](const RunbookFile& file) {
    const auto reason = budget.take(file.size);
    if (reason) left_out.push_back({notes_relative_text(notes_root.path(), file.path), file.size, *reason});
    return reason.has_value();
  });
  return files;
}

namespace {

// The most files of one folder read on one opening of it, which also makes the share of work a
// thread takes at a time: a folder of thousands of runbooks is still read on several threads.
constexpr std::size_t kFilesPerOpening = 16;

// The walked file, read in its folder as the walk found it there.
std::optional<RunbookRecord> read_in(const RootFolder& folder, const RootFolder& notes_root, const RunbookFile& walked) {
  const std::filesystem::path file(walked.path);
  const char* name = walked.path.c_str() + walked.name_at;
  // A file the walk saw as itself is not followed should it have become a link since; a link is
  // followed only to the file the walk found behind it.
  auto text = walked.stamp ? read_regular_file_at(folder.fd(), name, O_NOFOLLOW, file, walked.size)
                           : read_linked_file(folder.fd(), name, walked.linked, file, walked.size);
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  auto front_matter = parse_front_matter(std::move(*text));
  RunbookRecord record;
  record.id = path_text(file);
  record.rel_path = notes_relative_text(notes_root.path(), file);
  record.title = settle_title(front_matter, file);
  record.date = settle_date(front_matter, walked.modified);
  record.tags = std::move(front_matter.tags);
  record.body = std::move(front_matter.body);
  return record;
}

}  // namespace

std::optional<RunbookRecord> read_runbook(const RootFolder& notes_root, const RunbookFile& walked) {
  const auto folder = walked.folder ? open_route(*walked.folder) : std::nullopt;
  if (!folder) return std::nullopt;
  return read_in(*folder, notes_root, walked);
}

void read_runbooks(const RootFolder& notes_root, const std::vector<RunbookFile>& files,
                   const std::vector<std::size_t>& indexes,
                   const std::function<void(std::size_t, std::optional<RunbookRecord>)>& read) {
  // Runs of `indexes` whose files lie in one folder, each at most kFilesPerOpening long.
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t at = 0; at < indexes.size(); ++at) {
    const bool same_folder = !runs.empty() && files[indexes[at]].folder == files[indexes[runs.back().first]].folder;
    if (same_folder && at - runs.back().first < kFilesPerOpening) {
      runs.back().second = at + 1;
    } else {
      runs.emplace_back(at, at + 1);
    }
  }
  parallel_for(
      runs.size(),
      [&](std::size_t run) {
        const auto [first, last] = runs[run];
        const auto& walked_folder = files[indexes[first]].folder;
        const auto folder = walked_folder ? open_route(*walked_folder) : std::nullopt;
        for (std::size_t at = first; at < last; ++at) {
          const auto index = indexes[at];
          read(index, folder ? read_in(*folder, notes_root, files[index]) : std::nullopt);
        }
      },
      2);
}

std::vector<RunbookRecord> collect_runbooks(const RootFolder& notes_root, const RootFolder& folder,
                                            std::vector<LeftOutFile>& left_out) {
  const auto files = list_runbook_files_within_budget(notes_root, folder, left_out);
  std::vector<std::size_t> all(files.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  std::vector<std::optional<RunbookRecord>> slots(files.size());
  read_runbooks(notes_root, files, all, [&](std::size_t i, std::optional<RunbookRecord> record) {
    slots[i] = std::move(record);
  });

  std::vector<RunbookRecord> records;
  records.reserve(slots.size());
  for (auto& slot : slots) {
    if (slot) records.push_back(std::move(*slot));
  }
  return records;
}

}  // namespace tessak
