#include "notebook/notebook_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "common/path_parts.hpp"
#include "common/rooted_files.hpp"
#include "common/secret_bytes.hpp"
#include "common/utf8.hpp"
#include "common/uuid.hpp"
#include "notebook/change_log.hpp"
#include "notebook/change_log_writer.hpp"
#include "notebook/device_head.hpp"
#include "notebook/device_id.hpp"
#include "notebook/incoming_note.hpp"
#include "notebook/inside_notes.hpp"
#include "notebook/notebook_paths.hpp"
#include "notebook/objects.hpp"
#include "notebook/own_changes.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;

}  // namespace

NotebookStore::NotebookStore(RootFolder workspace_root, NotebookFolderOwner owner)
    : workspace_root_(std::move(workspace_root)), owner_(std::move(owner)), folders_(workspace_root_) {}

Result<std::string> NotebookStore::installation_device_id() const {
  return notebook_device_id(workspace_root_, owner_);
}

Result<std::vector<NotebookChange>> NotebookStore::own_changes_after(std::string_view device_id,
                                                                     const std::optional<std::string>& after) const {
  return tessak::own_changes_after(workspace_root_, device_id, after, coarse_now);
}

Result<std::optional<std::string>> NotebookStore::newest_own_change_id(std::string_view device_id,
                                                                       const std::optional<std::string>& pushed) const {
  return tessak::newest_own_change_id(workspace_root_, device_id, pushed, coarse_now);
}

Result<std::string> NotebookStore::read_object(const NotebookChange& change) const {
  const std::string object_id = change.object_id.value_or("");
  const auto shown = notebook_objects_dir(workspace_root_.path()) / object_id;
  if (!matches_hex_id(object_id, "obj_", 64))
    return fail(AppError::io(fmt::format("{}: the change names an invalid object id", change.path)));
  // Anyone who can write into the shared folder can put a link or other bytes in place of the
  // object: read without following a link, and sent only when it is the content recorded.
  auto content = TRY(read_file_below(workspace_root_, notebook_relative_dir() / "objects" / object_id,
                                     kMaxDocumentFileBytes));
  if (!content) return fail(AppError::io(path_text(shown) + ": " + app_error_from_errno(ENOENT).text()));
  // The id is the hash of the content it names. A change whose content hash says otherwise
  // is refused by every device that pulls it, as one sealed by any member would be.
  if (object_id != "obj_" + sha256_hex(*content)) {
    wipe_text(*content);
    return fail(AppError::io(
        fmt::format("{} does not hold the content that the change of {} records", path_text(shown), change.path)));
  }
  return std::move(*content);
}

bool NotebookStore::names_content(const NotebookChange& change, std::string_view bytes) {
  const std::string hex = sha256_hex(bytes);
  return change.content_hash == "sha256:" + hex && (!change.object_id || *change.object_id == "obj_" + hex);
}

fs::path NotebookStore::change_file(const std::string& change_id) const {
  return notebook_changes_dir(workspace_root_.path()) / (change_id + ".json");
}

bool NotebookStore::holds_change(const std::string& change_id) {
  const std::string name = change_id + ".json";
  if (std::ranges::any_of(logged_, [&](const LoggedFile& file) { return file.name == name; })) return true;
  // Looked up in the changes folder kept for the batch, not from the root for each change. A
  // folder that is no plain folder holds nothing: storing into it is refused.
  const auto folder = folders_.existing_log_folder("changes");
  if (!folder || !*folder) return false;
  // Only the file itself counts: a link planted in its place is replaced by the pulled record.
  struct stat info {};
  return ::fstatat(**folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::string> NotebookStore::change_file_blocked(const std::string& change_id) {
  const auto folder = folders_.existing_log_folder("changes");
  if (!folder || !*folder) return std::nullopt;
  struct stat info {};
  const std::string name = change_id + ".json";
  if (::fstatat(**folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return path_text(change_file(change_id)) + " is a folder, where the change's record goes";
}

std::optional<std::string> NotebookStore::refused_path(const NotebookChange& change) {
  if (change.kind == "note.upsert" && !is_markdown_path(change.path))
    return change.path + ": " + AppError::other("conflict copies only apply to Markdown notes").text();
  if (auto relative = note_relative_path(change.path); !relative) return relative.error().text();
  return std::nullopt;
}

Result<PulledContent> NotebookStore::store_pulled_content(const RootFolder& notes, const NotebookChange& change,
                                                          std::span<const std::uint8_t> content,
                                                          std::string_view device_label) {
  // A failure that concerns a file names its path.
  const auto at_path = [&](const AppError& error) { return PulledContent{change.path + ": " + error.text(), {}}; };
  if (auto refused = refused_path(change)) return PulledContent{std::move(refused), {}};
  const auto relative = TRY(note_relative_path(change.path));
  const std::string_view object_bytes(reinterpret_cast<const char*>(content.data()), content.size());
  const auto keep_object = [&]() -> Status {
    const int objects = TRY(folders_.log_folder("objects", files_));
    TRY(store_notebook_object_in(objects, notebook_objects_dir(workspace_root_.path()), object_bytes, &files_));
    return {};
  };
  // Where nothing but a free entry or a plain file waits in a plain folder, the file is written
  // in the folder kept for the batch; anything else takes the careful way below.
  if (const auto folder = folders_.notes_folder(notes, relative.parent_path(), files_)) {
    const auto plain = write_plain_incoming_file_in(*folder, relative.filename().native(), content,
                                                    change.kind == "note.upsert", notes.path() / relative, &files_);
    if (plain && *plain) {
      TRY_STATUS(keep_object());
      return PulledContent{};
    }
  }
  if (auto inside = real_path_inside_notes(notes, relative); !inside) return at_path(inside.error());
  TRY_STATUS(keep_object());
  if (change.kind == "note.upsert") {
    auto outcome = write_note_with_conflict_copy(notes, change.path, content, device_label, change.created_at, &files_);
    if (!outcome) return at_path(outcome.error());
    return PulledContent{std::nullopt, std::move(outcome->conflict_copy_path)};
  }
  if (auto written = write_incoming_file(notes, change.path, content, &files_); !written) return at_path(written.error());
  return PulledContent{};
}

Status NotebookStore::log_pulled_change(const NotebookChange& change, bool late) {
  // Staged: the change file takes its name only once the files above are on disk, so that a
  // pull that stops before skips none of it.
  if (!holds_change(change.change_id)) {
    const int changes = TRY(folders_.log_folder("changes", files_));
    std::string name = change.change_id + ".json";
    TRY_STATUS(files_.stage_in(changes, name, notebook_change_file_text(change), change_file(change.change_id)));
    logged_.push_back({std::move(name), change.device_id});
  }
  // Written once per device and batch rather than once per change, to the same end.
  const auto [head, added] = heads_.try_emplace(change.device_id, PendingHead{change.change_id, late});
  if (added) return {};
  if (!late) head->second = {change.change_id, false};
  else if (change.change_id > head->second.change_id) head->second.change_id = change.change_id;
  return {};
}

Status NotebookStore::write_heads() {
  if (heads_.empty()) return {};
  const int folder = TRY(folders_.log_folder("heads", files_));
  for (const auto& [device_id, head] : heads_) {
    TRY_STATUS(write_device_head_in(folder, folders_.log_folder_path("heads"), device_id, head.change_id,
                                    head.only_if_newer, &files_));
  }
  heads_.clear();
  return {};
}

Status NotebookStore::commit(const std::function<Status()>& save_markers) {
  TRY_STATUS(write_heads());
  // The next batch opens its folders afresh.
  folders_.clear();
  // The change files take their names as this installation's other writes of the log do.
  std::optional<ChangeLogWriter> log;
  TRY_STATUS(files_.flush([&] {
    log.emplace(workspace_root_, coarse_now, lock_wait_);
    log->before_write();
  }));
  if (log) log->after_write(logged_);
  logged_.clear();
  return save_markers();
}

SyncStateLocation NotebookStore::shared_sync_state_file() const {
  return {workspace_root_, notebook_relative_dir() / "sync" / "state.json"};
}

Result<SyncStateLocation> NotebookStore::installation_sync_state_file() const {
  auto record = TRY(installation_notebook_record(owner_));
  if (!record) return shared_sync_state_file();
  *record += ".sync-state.json";
  return SyncStateLocation{std::nullopt, std::move(*record)};
}

Result<bool> NotebookStore::recorded_here(const std::string& change_id) const {
  if (change_id.find_first_of("/\\") != std::string::npos) return false;
  const auto folder = open_changes_folder(workspace_root_);
  if (!folder || !*folder) return false;
  const auto change = read_notebook_change_in((*folder)->get(), notebook_changes_dir(workspace_root_.path()),
                                              change_id + ".json");
  if (!change) return false;
  return change->device_id == TRY(installation_device_id());
}

}  // namespace tessak
