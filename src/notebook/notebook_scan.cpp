#include "notebook/notebook_scan.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <system_error>
#include <utility>

#include "common/files.hpp"
#include "common/utf8.hpp"
#include "common/real_path.hpp"
#include "common/path_parts.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;

enum class EntryType { Other, File, Folder };

class Walker {
 public:
  explicit Walker(fs::path notes_root) : root_(std::move(notes_root)) {}

  Status init() {
    std::error_code error;
    canonical_root_ = fs::canonical(root_, error);
    if (error) return fail(app_error_from_io(error));
    return {};
  }

  // Notes: recursive, names beginning with "." skipped at every depth.
  Status notes(const fs::path& folder) { return walk(folder, true, NotebookChangeKind::NoteUpsert); }
  // Attachments: recursive, every file.
  Status attachments(const fs::path& folder) { return walk(folder, false, NotebookChangeKind::AttachmentUpsert); }

  // A document folder: its files ending in ".json", not recursive.
  Status documents(const fs::path& folder, NotebookChangeKind kind) {
    std::error_code error;
    if (!fs::exists(folder, error)) return {};
    fs::directory_iterator it(folder, error);
    if (error) return fail(app_error_from_io(error));
    for (; it != fs::directory_iterator(); it.increment(error)) {
      if (error) return fail(app_error_from_io(error));
      const auto& path = it->path();
      // Only files are read: a pipe or a device named like a document could hold the reader.
      if (path.extension() != ".json" || type_of(path) != EntryType::File) continue;
      found_.push_back({path, kind});
    }
    if (error) return fail(app_error_from_io(error));
    return {};
  }

  std::vector<NotebookObject> take() && { return std::move(found_); }

 private:
  // What the entry is once links are followed; a link that leads out of the notes folder, or
  // nowhere, counts as neither file nor folder.
  EntryType type_of(const fs::path& path) {
    std::error_code error;
    const auto status = fs::status(path, error);
    if (error) return EntryType::Other;
    if (fs::is_symlink(fs::symlink_status(path, error))) {
      const auto target = fs::canonical(path, error);
      if (error || !path_is_within(target, canonical_root_)) return EntryType::Other;
    }
    if (fs::is_directory(status)) return EntryType::Folder;
    if (fs::is_regular_file(status)) return EntryType::File;
    return EntryType::Other;
  }

  // False when the folder was walked already (a link back to it, or a cycle).
  bool first_visit(const fs::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return false;
    return visited_.emplace(info.st_dev, info.st_ino).second;
  }

  Status walk(const fs::path& start, bool skip_hidden, NotebookChangeKind kind) {
    std::error_code error;
    if (type_of(start) != EntryType::Folder) return {};
    visited_.clear();
    std::vector<fs::path> pending{start};
    first_visit(start);
    while (!pending.empty()) {
      const fs::path folder = std::move(pending.back());
      pending.pop_back();
      fs::directory_iterator it(folder, error);
      if (error) return fail(app_error_from_io(error));
      for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) return fail(app_error_from_io(error));
        const auto& path = it->path();
        const std::string name = path.filename().native();
        if (skip_hidden && name.starts_with('.')) continue;
        // Half of a write cut short is nobody's file; the next opening removes it.
        if (is_atomic_write_temp_name(name)) continue;
        switch (type_of(path)) {
          case EntryType::Folder:
            if (first_visit(path)) pending.push_back(path);
            break;
          case EntryType::File:
            if (!skip_hidden || is_markdown_path(path)) found_.push_back({path, kind});
            break;
          case EntryType::Other: break;
        }
      }
      if (error) return fail(app_error_from_io(error));
    }
    return {};
  }

  fs::path root_;
  fs::path canonical_root_;
  std::set<std::pair<dev_t, ino_t>> visited_;
  std::vector<NotebookObject> found_;
};

}  // namespace

Result<std::vector<NotebookObject>> scan_notebook_objects(const std::filesystem::path& notes_root) {
  Walker walker(notes_root);
  TRY_STATUS(walker.init());
  TRY_STATUS(walker.notes(notes_root));
  TRY_STATUS(walker.attachments(notes_root / "attachments"));
  const auto documents = notes_root / ".tessak";
  TRY_STATUS(walker.documents(documents / "graphs", NotebookChangeKind::GraphUpsert));
  TRY_STATUS(walker.documents(documents / "diagrams", NotebookChangeKind::DiagramUpsert));
  TRY_STATUS(walker.documents(documents / "comments" / "runbooks", NotebookChangeKind::CommentUpsert));
  auto found = std::move(walker).take();
  std::ranges::stable_sort(found, [](const NotebookObject& a, const NotebookObject& b) {
    return path_text(a.path) < path_text(b.path);
  });
  return found;
}

}  // namespace tessak
