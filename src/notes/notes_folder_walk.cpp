#include "notes/notes_folder_walk.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "common/ascii.hpp"
#include "common/files.hpp"
#include "common/folder_listing.hpp"
#include "common/unique_fd.hpp"
#include "notes/notes_link_targets.hpp"
#include "notes/read_budget.hpp"

namespace tessak {
namespace {

using FolderId = std::pair<dev_t, ino_t>;

// How deep the name search looks below the notes root.
constexpr int kNameSearchDepth = 8;

// Each folder is held open while its entries are looked at, and they are looked up beside it:
// a path through many folders and links would otherwise be resolved anew for every entry.
class Walk {
 public:
  Walk(const RootFolder& root, std::optional<int> max_depth, const std::function<bool(const NotesFile&)>& visit)
      : max_depth_(max_depth), visit_(visit), links_(root.path()) {}

  // Enters the folder `name` of the open folder `parent_fd` (`path` as walked) when it is what
  // the walk saw there (`seen`, for all but the root). True when the walk ends here: the visitor
  // asked to stop, or the walk met its bound.
  bool folder(int parent_fd, const char* name, int flags, const std::filesystem::path& path, const FolderId* seen,
              int depth) {
    if (max_depth_ && depth > *max_depth_) return false;
    const UniqueFd dir(::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | flags));
    struct stat info {};
    if (!dir || ::fstat(dir.get(), &info) != 0) return false;
    const FolderId id{info.st_dev, info.st_ino};
    if ((seen && id != *seen) || is_open(id)) return false;
    auto names = list_folder_names_at(dir.get());
    if (!names) return false;
    open_.push_back(id);
    const bool stopped = entries(dir.get(), path, *names, depth);
    open_.pop_back();
    return stopped;
  }

  // The first entry not looked at, when the bound ended the walk.
  std::optional<std::filesystem::path> stopped_at;

 private:
  bool entries(int dir_fd, const std::filesystem::path& folder, const std::vector<std::string>& names, int depth) {
    for (const auto& name : names) {
      if (!budget_.take()) {
        stopped_at = folder / name;
        return true;
      }
      if (name.starts_with('.')) continue;
      const auto path = folder / name;
      struct stat own {};
      if (::fstatat(dir_fd, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) continue;
      const bool is_link = S_ISLNK(own.st_mode);
      struct stat target = own;
      if (is_link && ::fstatat(dir_fd, name.c_str(), &target, 0) != 0) target = own;
      const bool outside = is_link && links_.leads_outside(dir_fd, name, path, target);

      if (S_ISDIR(target.st_mode)) {
        const FolderId seen{target.st_dev, target.st_ino};
        if (outside || is_open(seen)) continue;
        // A folder met as itself is not followed should it have become a link since.
        if (this->folder(dir_fd, name.c_str(), is_link ? 0 : O_NOFOLLOW, path, &seen, depth + 1)) return true;
      } else if (visit_({path, name, outside, static_cast<std::uint64_t>(target.st_size), dir_fd, is_link, target})) {
        return true;
      }
    }
    return false;
  }

  bool is_open(const FolderId& id) const { return std::find(open_.begin(), open_.end(), id) != open_.end(); }

  std::optional<int> max_depth_;
  const std::function<bool(const NotesFile&)>& visit_;
  NotesLinkTargets links_;
  WalkBudget budget_;
  std::vector<FolderId> open_;
};

}  // namespace

std::optional<std::filesystem::path> walk_notes_folder(const RootFolder& notes_root, std::optional<int> max_depth,
                                                       const std::function<bool(const NotesFile&)>& visit) {
  Walk walk(notes_root, max_depth, visit);
  // The notes folder the command opened, listed through a descriptor of its own.
  walk.folder(notes_root.fd(), ".", 0, notes_root.path(), nullptr, 0);
  return std::move(walk.stopped_at);
}

Result<std::string> read_walked_file(const NotesFile& file, std::size_t max_bytes) {
  if (file.is_link) {
    return read_linked_file(file.folder_fd, file.name.c_str(), {file.status.st_dev, file.status.st_ino}, file.path,
                            max_bytes);
  }
  return read_regular_file_at(file.folder_fd, file.name.c_str(), O_NOFOLLOW, file.path, max_bytes);
}

bool find_file_by_name(const RootFolder& notes_root, std::string_view name,
                       const std::function<void(const NotesFile&)>& found) {
  bool any = false;
  walk_notes_folder(notes_root, kNameSearchDepth, [&](const NotesFile& file) {
    if (!equals_ignoring_ascii_case(file.name, name)) return false;
    found(file);
    any = true;
    return true;
  });
  return any;
}

const std::filesystem::path* NotesNameIndex::find(std::string_view name) {
  if (!first_by_name_) {
    first_by_name_.emplace();
    walk_notes_folder(notes_root_, kNameSearchDepth, [&](const NotesFile& file) {
      first_by_name_->try_emplace(ascii_lowercase(file.name), file.path);
      return false;
    });
  }
  const auto found = first_by_name_->find(ascii_lowercase(name));
  return found == first_by_name_->end() ? nullptr : &found->second;
}

}  // namespace tessak
