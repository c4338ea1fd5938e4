/*
 * Brings the notebook log and its derived files up to date with the open notes folder. Both entry
 * points scan the folder, then read each found file below it through read_scanned, so a file that
 * vanished since the scan fails the run instead of being skipped. take_notebook_snapshot records a
 * change only for content whose kind, path and hash the local log lacks. rebuild_notebook_index
 * writes the index of the scanned files and one head file per device, taken from the local change
 * listing.
 */
#include "notebook/notebook_snapshot.hpp"

#include <cerrno>
#include <map>
#include <set>
#include <system_error>
#include <tuple>

#include "common/files.hpp"
#include "common/rooted_files.hpp"
#include "common/time.hpp"
#include "common/utf8.hpp"
#include "notebook/change_log.hpp"
#include "notebook/device_head.hpp"
#include "notebook/inside_notes.hpp"
#include "notebook/notebook_paths.hpp"
#include "notebook/notebook_scan.hpp"
#include "notebook/objects.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;

// Every field is derived from the scan: the path in notes text form, the kind's text, "sha256:"
// plus the hex digest of the bytes read, and their count.
struct NotebookIndexEntry {
  std::string path;
  std::string kind;
  std::string content_hash;
  std::uint64_t bytes = 0;
};

// The last change of its device in the order list_local_changes gives.
struct NotebookIndexHead {
  std::string device_id;
  std::string change_id;
  std::string created_at;
};

struct NotebookIndex {
  // Written into every index as is, since nothing here sets it.
  std::string format = "tessak.notebook.index.v1";
  std::string workspace_id;
  std::vector<NotebookIndexEntry> entries;
  std::vector<NotebookIndexHead> heads;
};

// Emptied and made anew below the workspace folder, following no link on the way: whoever may
// write into a shared workspace folder could put one where `.tessak` or a folder below it goes.
Status replace_folder_below(const RootFolder& workspace_root, const fs::path& relative) {
  // Removal comes first so that no file of an earlier index or head set outlives the rewrite.
  TRY_STATUS(remove_below(workspace_root, relative));
  return create_folders_below(workspace_root, relative);
}

// The bytes of a file the scan found, read below the notes folder where the scan found it. A file
// gone since fails, naming it: what is recorded or listed is what the folder holds.
Result<std::string> read_scanned(const RootFolder& notes_root, const NotebookObject& object) {
  // An empty optional means the file is absent; it becomes an Io error naming the path with the
  // ENOENT text.
  auto content = TRY(read_file_below(notes_root, object.relative, kMaxDocumentFileBytes));
  if (!content) return fail(AppError::io(path_text(notes_root.path() / object.relative) + ": " + os_error_text(ENOENT)));
  return std::move(*content);
}

}  // namespace
}  // namespace tessak

namespace tessak::json {
// The JSON names are camelCase, and every field is required for the record.
template <>
struct Describe<NotebookIndexEntry> {
  static constexpr auto record = describe_record<NotebookIndexEntry>(
      "NotebookIndexEntry", required("path", &NotebookIndexEntry::path), required("kind", &NotebookIndexEntry::kind),
      required("contentHash", &NotebookIndexEntry::content_hash), required("bytes", &NotebookIndexEntry::bytes));
};
template <>
struct Describe<NotebookIndexHead> {
  static constexpr auto record = describe_record<NotebookIndexHead>(
      "NotebookIndexHead", required("deviceId", &NotebookIndexHead::device_id),
      required("changeId", &NotebookIndexHead::change_id), required("createdAt", &NotebookIndexHead::created_at));
};
template <>
struct Describe<NotebookIndex> {
  static constexpr auto record = describe_record<NotebookIndex>(
      "NotebookIndex", required("format", &NotebookIndex::format), required("workspaceId", &NotebookIndex::workspace_id),
      required("entries", &NotebookIndex::entries), required("heads", &NotebookIndex::heads));
};
}  // namespace tessak::json

namespace tessak {

Result<NotebookSnapshotResult> take_notebook_snapshot(const NotebookContext& context, const RootFolder& notes_root) {
  // Keyed by kind text, path and hash. A change without a content hash adds nothing, so a file
  // that only such a change names is recorded anew.
  std::set<std::tuple<std::string, std::string, std::string>> known;
  for (const auto& change : TRY(list_local_changes(context.workspace_root))) {
    if (change.content_hash) known.emplace(change.kind, change.path, *change.content_hash);
  }
  NotebookSnapshotResult result;
  // Changes recorded before a later failure stay in the log; on success scanned equals added plus
  // unchanged.
  for (const auto& object : TRY(scan_notebook_objects(notes_root))) {
    ++result.scanned;
    const auto content = TRY(read_scanned(notes_root, object));
    const auto hash = "sha256:" + sha256_hex(content);
    auto relative = notes_path_text(object.relative);
    // For example, a.md logged as note.upsert with the same hash counts as unchanged, while the
    // same bytes under another path or kind are recorded.
    if (known.contains({std::string(change_kind_text(object.kind)), relative, hash})) {
      ++result.unchanged;
      continue;
    }
    TRY(record_notebook_relative_change(context, std::move(relative), object.kind, std::string_view(content)));
    ++result.added;
  }
  return result;
}

Result<NotebookIndexResult> rebuild_notebook_index(const NotebookContext& context, const RootFolder& notes_root) {
  NotebookIndex index{.workspace_id = context.workspace_id};
  auto& entries = index.entries;
  for (const auto& object : TRY(scan_notebook_objects(notes_root))) {
    const auto content = TRY(read_scanned(notes_root, object));
    entries.push_back({notes_path_text(object.relative), std::string(change_kind_text(object.kind)),
                       "sha256:" + sha256_hex(content), content.size()});
  }
  // Ties on path fall back to kind; the stable sort keeps scan order for any equal pair.
  std::ranges::stable_sort(entries, [](const NotebookIndexEntry& a, const NotebookIndexEntry& b) {
    return std::tie(a.path, a.kind) < std::tie(b.path, b.kind);
  });

  const auto changes = TRY(list_local_changes(context.workspace_root));
  std::map<std::string, NotebookIndexHead> heads;
  // Assignment overwrites, so each device keeps its last listed change; the map's key order also
  // orders the heads in the index.
  for (const auto& change : changes) heads[change.device_id] = {change.device_id, change.change_id, change.created_at};

  // Heads are replaced before the index folder, so a failure from here on can leave new heads
  // beside an emptied or missing index folder.
  TRY_STATUS(replace_folder_below(context.workspace_root, notebook_relative_dir() / "heads"));
  for (const auto& [device_id, head] : heads) {
    TRY_STATUS(write_device_head_file(context.workspace_root, DeviceHeadFile{head.change_id, device_id, head.created_at}));
  }

  for (const auto& [device_id, head] : heads) index.heads.push_back(head);
  const auto index_dir = notebook_relative_dir() / "index";
  TRY_STATUS(replace_folder_below(context.workspace_root, index_dir));
  TRY_STATUS(write_file_below(context.workspace_root, index_dir / "notes-index.json", json::to_pretty(json::write(index))));
  // changes_replayed counts every listed change, including those that were not a device's last.
  return NotebookIndexResult{index.entries.size(), index.heads.size(), changes.size()};
}

}  // namespace tessak
