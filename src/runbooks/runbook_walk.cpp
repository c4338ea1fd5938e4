#include "runbooks/runbook_walk.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "common/files.hpp"
#include "common/parallel.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"

namespace tessak {
namespace {

using FolderKey = std::pair<dev_t, ino_t>;

// TEMPORARY until the vault's own helper lands.
bool is_markdown_path(const std::filesystem::path& path) {
  const auto name = path.filename().string();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  auto ext = name.substr(dot + 1);
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "md" || ext == "markdown";
}

bool is_folder(const std::filesystem::path& path, unsigned char type) {
  if (type == DT_DIR) return true;
  if (type == DT_REG) return false;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Links to folders are followed, so a link back to an ancestor would make the walk endless;
// such a folder is entered only once along any one branch.
void list_markdown_files(const std::filesystem::path& folder, std::set<FolderKey>& ancestors,
                         std::vector<std::filesystem::path>& files) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return;
  const FolderKey key{info.st_dev, info.st_ino};
  if (!ancestors.insert(key).second) return;

  const auto close = [](DIR* d) { ::closedir(d); };
  const std::unique_ptr<DIR, decltype(close)> dir(::opendir(folder.c_str()), close);
  if (dir) {
    while (const dirent* entry = ::readdir(dir.get())) {
      const std::string_view name = entry->d_name;
      if (name.starts_with('.')) continue;
      auto path = folder / entry->d_name;
      if (is_folder(path, entry->d_type)) {
        list_markdown_files(path, ancestors, files);
      } else if (is_markdown_path(path)) {
        files.push_back(std::move(path));
      }
    }
  }
  ancestors.erase(key);
}

std::optional<RunbookRecord> read_runbook(const std::filesystem::path& vault_root, const std::filesystem::path& file) {
  auto text = read_file_text(file);
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  auto front_matter = parse_front_matter(*text);
  RunbookRecord record;
  record.id = path_text(file);
  record.rel_path = vault_relative_text(vault_root, file);
  record.title = settle_title(front_matter, file);
  record.date = settle_date(front_matter, file, /*follow_links=*/false);
  record.tags = std::move(front_matter.tags);
  record.body = std::move(front_matter.body);
  return record;
}

}  // namespace

std::vector<RunbookRecord> collect_runbooks(const std::filesystem::path& vault_root,
                                            const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::set<FolderKey> ancestors;
  list_markdown_files(folder, ancestors, files);

  std::vector<std::optional<RunbookRecord>> slots(files.size());
  parallel_for(files.size(), [&](std::size_t i) { slots[i] = read_runbook(vault_root, files[i]); }, 32);

  std::vector<RunbookRecord> records;
  records.reserve(slots.size());
  for (auto& slot : slots) {
    if (slot) records.push_back(std::move(*slot));
  }
  return records;
}

}  // namespace tessak
