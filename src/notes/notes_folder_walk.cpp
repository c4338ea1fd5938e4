#include "notes/notes_folder_walk.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "common/ascii.hpp"
#include "common/folder_listing.hpp"
#include "common/real_path.hpp"

namespace tessak {
namespace {

using FolderId = std::pair<dev_t, ino_t>;

// How deep the name search looks below the notes root.
constexpr int kNameSearchDepth = 8;

bool links_inside(const std::filesystem::path& link, const std::filesystem::path& notes_root) {
  std::error_code ec;
  const auto target = std::filesystem::canonical(link, ec);
  return !ec && path_is_within(target, notes_root);
}

class Walk {
 public:
  Walk(const std::filesystem::path& root, std::optional<int> max_depth, const std::function<bool(const NotesFile&)>& visit)
      : root_(root), max_depth_(max_depth), visit_(visit) {}

  // True when the visitor asked to stop.
  bool folder(const std::filesystem::path& folder, const struct stat& info, int depth) {
    if (max_depth_ && depth > *max_depth_) return false;
    auto names = list_folder_names(folder);
    if (!names) return false;
    open_.emplace_back(info.st_dev, info.st_ino);
    const bool stopped = entries(folder, *names, depth);
    open_.pop_back();
    return stopped;
  }

 private:
  bool entries(const std::filesystem::path& folder, const std::vector<std::string>& names, int depth) {
    for (const auto& name : names) {
      if (name.starts_with('.')) continue;
      const auto path = folder / name;
      struct stat own {};
      if (::lstat(path.c_str(), &own) != 0) continue;
      const bool is_link = S_ISLNK(own.st_mode);
      struct stat target = own;
      if (is_link && ::stat(path.c_str(), &target) != 0) target = own;
      const bool outside = is_link && !links_inside(path, root_);

      if (S_ISDIR(target.st_mode)) {
        if (outside || is_open(target)) continue;
        if (this->folder(path, target, depth + 1)) return true;
      } else if (visit_({path, name, outside, static_cast<std::uint64_t>(target.st_size)})) {
        return true;
      }
    }
    return false;
  }

  bool is_open(const struct stat& info) const {
    return std::find(open_.begin(), open_.end(), FolderId{info.st_dev, info.st_ino}) != open_.end();
  }

  const std::filesystem::path& root_;
  std::optional<int> max_depth_;
  const std::function<bool(const NotesFile&)>& visit_;
  std::vector<FolderId> open_;
};

}  // namespace

void walk_notes_folder(const std::filesystem::path& notes_root, std::optional<int> max_depth,
                const std::function<bool(const NotesFile&)>& visit) {
  struct stat info {};
  if (::stat(notes_root.c_str(), &info) != 0) return;
  Walk(notes_root, max_depth, visit).folder(notes_root, info, 0);
}

std::optional<std::filesystem::path> find_file_by_name(const std::filesystem::path& notes_root,
                                                       std::string_view name) {
  std::optional<std::filesystem::path> found;
  walk_notes_folder(notes_root, kNameSearchDepth, [&](const NotesFile& file) {
    if (!equals_ignoring_ascii_case(file.name, name)) return false;
    found = file.path;
    return true;
  });
  return found;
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
