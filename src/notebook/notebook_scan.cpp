#include "notebook/notebook_scan.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>
#include <utility>

#include "common/files.hpp"
#include "common/path_parts.hpp"
#include "common/rooted_files.hpp"
#include "common/unique_fd.hpp"
#include "common/utf8.hpp"
#include "notebook/inside_notes.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;

// A folder of the walk, open, and its place below the notes folder.
struct OpenFolder {
  UniqueFd fd;
  fs::path relative;
};

// What an entry of an open folder is once a link inside the notes folder is followed; a link
// that leads out of it, or nowhere, is neither file nor folder.
struct Entry {
  RootedEntryType type = RootedEntryType::Other;
  fs::path relative;
  std::optional<OpenFolder> folder;
};

class Walker {
 public:
  explicit Walker(const RootFolder& notes) : notes_(notes) {}

  Result<OpenFolder> root() const {
    UniqueFd fd(::fcntl(notes_.fd(), F_DUPFD_CLOEXEC, 0));
    if (!fd) return fail(app_error_from_errno(errno));
    return OpenFolder{std::move(fd), {}};
  }

  // The folder `name` of an open folder; none when it is not there or is no folder.
  Result<std::optional<OpenFolder>> sub_folder(const OpenFolder& parent, const std::string& name) const {
    struct stat info {};
    if (::fstatat(parent.fd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return std::optional<OpenFolder>{};
      return fail(named(parent.relative / name, app_error_from_errno(errno)));
    }
    const auto type = S_ISLNK(info.st_mode) ? RootedEntryType::Link
                      : S_ISDIR(info.st_mode) ? RootedEntryType::Folder
                                              : RootedEntryType::Other;
    auto entry = TRY(entry_of(parent, name, type));
    return std::move(entry.folder);
  }

  // Notes: recursive, names beginning with "." skipped at every depth.
  Status notes(const OpenFolder& start) { return walk(start, true, NotebookChangeKind::NoteUpsert); }
  // Attachments: recursive, every file.
  Status attachments(const OpenFolder& start) { return walk(start, false, NotebookChangeKind::AttachmentUpsert); }

  // A document folder: its files ending in ".json", not recursive.
  Status documents(const OpenFolder& folder, NotebookChangeKind kind) {
    for (const auto& listed : TRY(entries_of(folder))) {
      if (fs::path(listed.name).extension() != ".json") continue;
      // Only files are read: a pipe or a device named like a document could hold the reader.
      const auto entry = TRY(entry_of(folder, listed.name, listed.type));
      if (entry.type == RootedEntryType::File) found_.push_back({entry.relative, kind});
    }
    return {};
  }

  std::vector<NotebookObject> take() && { return std::move(found_); }

 private:
  AppError named(const fs::path& relative, const AppError& error) const {
    return AppError::io(path_text(notes_.path() / relative) + ": " + error.message());
  }

  Result<std::vector<RootedEntry>> entries_of(const OpenFolder& folder) const {
    auto entries = list_open_folder(folder.fd.get());
    if (!entries) return fail(named(folder.relative, entries.error()));
    return std::move(*entries);
  }

  Result<Entry> entry_of(const OpenFolder& parent, const std::string& name, RootedEntryType type) const {
    const auto relative = parent.relative / name;
    switch (type) {
      case RootedEntryType::File: return Entry{RootedEntryType::File, relative, std::nullopt};
      case RootedEntryType::Folder: {
        auto opened = open_sub_folder(parent.fd.get(), name);
        if (!opened) return fail(named(relative, opened.error()));
        // Gone or swapped for something else since the listing: not walked.
        if (!*opened) return Entry{};
        return Entry{RootedEntryType::Folder, relative, OpenFolder{std::move(**opened), relative}};
      }
      case RootedEntryType::Link: {
        auto link = TRY(follow_link_inside(notes_, parent.fd.get(), name));
        if (!link) return Entry{};
        if (S_ISREG(link->info.st_mode)) return Entry{RootedEntryType::File, link->relative, std::nullopt};
        if (!S_ISDIR(link->info.st_mode)) return Entry{};
        UniqueFd folder(::openat(link->target.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder) return fail(named(link->relative, app_error_from_errno(errno)));
        return Entry{RootedEntryType::Folder, link->relative, OpenFolder{std::move(folder), link->relative}};
      }
      case RootedEntryType::Other: break;
    }
    return Entry{};
  }

  // False when the folder was walked already (a link back to it, or a cycle).
  bool first_visit(const OpenFolder& folder) {
    struct stat info {};
    if (::fstat(folder.fd.get(), &info) != 0) return false;
    return visited_.emplace(info.st_dev, info.st_ino).second;
  }

  Status walk(const OpenFolder& start, bool skip_hidden, NotebookChangeKind kind) {
    visited_.clear();
    first_visit(start);
    return walk_folder(start, skip_hidden, kind);
  }

  // Depth first, a sub-folder opened only when its turn comes: no more folders are held open
  // at once than the tree is deep.
  Status walk_folder(const OpenFolder& folder, bool skip_hidden, NotebookChangeKind kind) {
    for (const auto& listed : TRY(entries_of(folder))) {
      const std::string& name = listed.name;
      if (skip_hidden && name.starts_with('.')) continue;
      // Half of a write cut short is nobody's file; the next opening removes it.
      if (is_atomic_write_temp_name(name)) continue;
      auto entry = TRY(entry_of(folder, name, listed.type));
      if (entry.type == RootedEntryType::Folder && first_visit(*entry.folder)) {
        TRY_STATUS(walk_folder(*entry.folder, skip_hidden, kind));
      } else if (entry.type == RootedEntryType::File && (!skip_hidden || is_markdown_name(name))) {
        found_.push_back({std::move(entry.relative), kind});
      }
    }
    return {};
  }

  const RootFolder& notes_;
  std::set<std::pair<dev_t, ino_t>> visited_;
  std::vector<NotebookObject> found_;
};

}  // namespace

Result<std::vector<NotebookObject>> scan_notebook_objects(const RootFolder& notes_root) {
  Walker walker(notes_root);
  const auto root = TRY(walker.root());
  TRY_STATUS(walker.notes(root));
  if (const auto attachments = TRY(walker.sub_folder(root, "attachments"))) TRY_STATUS(walker.attachments(*attachments));
  if (const auto documents = TRY(walker.sub_folder(root, ".tessak"))) {
    if (const auto graphs = TRY(walker.sub_folder(*documents, "graphs")))
      TRY_STATUS(walker.documents(*graphs, NotebookChangeKind::GraphUpsert));
    if (const auto diagrams = TRY(walker.sub_folder(*documents, "diagrams")))
      TRY_STATUS(walker.documents(*diagrams, NotebookChangeKind::DiagramUpsert));
    if (const auto comments = TRY(walker.sub_folder(*documents, "comments"))) {
      if (const auto runbooks = TRY(walker.sub_folder(*comments, "runbooks")))
        TRY_STATUS(walker.documents(*runbooks, NotebookChangeKind::CommentUpsert));
    }
  }
  auto found = std::move(walker).take();
  std::ranges::stable_sort(found, [](const NotebookObject& a, const NotebookObject& b) {
    return path_text(a.relative) < path_text(b.relative);
  });
  return found;
}

}  // namespace tessak
