#include "runbooks/runbook_walk.hpp"

#include <dirent.h>
#include <fcntl.h>

#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "common/files.hpp"
#include "common/parallel.hpp"
#include "common/path_parts.hpp"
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
// such a folder is entered only once along any one branch.
// Paths are joined as text: a path object would take every one apart into its components,
// which for thousands of files is megabytes of heap that a first search must grow.
void list_markdown_files(const std::string& folder, std::set<FolderKey>& ancestors, std::vector<RunbookFile>& files) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return;
  const FolderKey key{info.st_dev, info.st_ino};
  if (!ancestors.insert(key).second) return;

  const auto close = [](DIR* d) { ::closedir(d); };
  const std::unique_ptr<DIR, decltype(close)> dir(::opendir(folder.c_str()), close);
  if (dir) {
    const int dir_fd = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
      const std::string_view name = entry->d_name;
      if (name.starts_with('.')) continue;
      if (entry->d_type == DT_DIR) {
        list_markdown_files(joined(folder, name), ancestors, files);
        continue;
      }
      if (entry->d_type == DT_REG && !is_markdown_name(name)) continue;
      // The name is looked up beside the open folder, which spares resolving the whole path.
      struct stat own {};
      if (::fstatat(dir_fd, entry->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0) continue;
      std::optional<RunbookFileStamp> stamp;
      std::uint64_t size = 0;
      if (S_ISREG(own.st_mode)) {
        stamp = stamp_of(own);
        size = static_cast<std::uint64_t>(own.st_size);
      } else {
        struct stat target {};
        if (!S_ISLNK(own.st_mode) || ::fstatat(dir_fd, entry->d_name, &target, 0) != 0) continue;
        if (S_ISDIR(target.st_mode)) {
          list_markdown_files(joined(folder, name), ancestors, files);
          continue;
        }
        // Opening a pipe or a device to read it could wait forever.
        if (!S_ISREG(target.st_mode)) continue;
        size = static_cast<std::uint64_t>(target.st_size);
      }
      if (is_markdown_name(name)) files.push_back({joined(folder, name), size, stamp});
    }
  }
  ancestors.erase(key);
}

}  // namespace

std::vector<RunbookFile> list_runbook_files(const std::filesystem::path& folder) {
  std::vector<RunbookFile> files;
  std::set<FolderKey> ancestors;
  list_markdown_files(folder.native(), ancestors, files);
  return files;
}

std::vector<RunbookFile> list_runbook_files_within_budget(const std::filesystem::path& notes_root,
                                                          const std::filesystem::path& folder,
                                                          std::vector<LeftOutFile>& left_out) {
  auto files = list_runbook_files(folder);
  ReadBudget budget;
  std::erase_if(files, [&](const RunbookFile& file) {
    const auto reason = budget.take(file.size);
    if (reason) left_out.push_back({notes_relative_text(notes_root, file.path), file.size, *reason});
    return reason.has_value();
  });
  return files;
}

std::optional<RunbookRecord> read_runbook(const std::filesystem::path& notes_root, const std::filesystem::path& file,
                                          std::size_t max_bytes) {
  auto text = read_file_text(file, max_bytes);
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
  parallel_for(files.size(), [&](std::size_t i) { slots[i] = read_runbook(notes_root, files[i].path, files[i].size); }, 32);

  std::vector<RunbookRecord> records;
  records.reserve(slots.size());
  for (auto& slot : slots) {
    if (slot) records.push_back(std::move(*slot));
  }
  return records;
}

}  // namespace tessak
