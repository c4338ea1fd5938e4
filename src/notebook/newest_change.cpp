#include "notebook/newest_change.hpp"

#include <sys/stat.h>
#include <time.h>

#include <chrono>

#include "common/files.hpp"
#include "common/json/compact_text.hpp"
#include "common/json/read.hpp"
#include "common/time.hpp"
#include "notebook/change_log.hpp"
#include "notebook/log_note.hpp"
#include "notebook/notebook_paths.hpp"

namespace tessak {
namespace {

// Recordings that overlap (two threads, or another installation writing while this one does)
// can each leave a note that misses the other's change; the folder is listed again after this
// long at the latest, so such a change is not missed for longer.
constexpr std::chrono::seconds kNoteLife{30};

// Kept in this installation's application-data folder, one per workspace folder, never in the
// workspace itself: a shared folder would carry it to installations whose folder state differs.
struct NewestChangeNote {
  std::string workspace_root;
  ChangesFolderStamp folder;
  std::int64_t noted_at_ns = 0;
  std::optional<std::string> newest;
};

}  // namespace
}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<NewestChangeNote> {
  static constexpr auto record = describe_record<NewestChangeNote>(
      "NewestChangeNote", required("workspaceRoot", &NewestChangeNote::workspace_root),
      required("folder", &NewestChangeNote::folder), required("notedAtNs", &NewestChangeNote::noted_at_ns),
      optional("newest", &NewestChangeNote::newest, WhenAbsent::null));
};
}  // namespace tessak::json

namespace tessak {
namespace {

std::int64_t nanoseconds(const timespec& time) { return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec; }

std::optional<NewestChangeNote> read_note(const std::filesystem::path& workspace_root) {
  const auto path = log_note_path(workspace_root);
  if (!path) return std::nullopt;
  auto note = json::read_file<NewestChangeNote>(*path);
  if (!note || note->workspace_root != workspace_root.native()) return std::nullopt;
  const auto age = now_ns() - note->noted_at_ns;
  if (age < 0 || age > std::chrono::nanoseconds(kNoteLife).count()) return std::nullopt;
  return std::move(*note);
}

}  // namespace

std::optional<ChangesFolderStamp> changes_folder_stamp(const std::filesystem::path& workspace_root) {
  struct stat info {};
  if (::stat(notebook_changes_dir(workspace_root).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return ChangesFolderStamp{info.st_dev, info.st_ino, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

Result<NewestChange> find_newest_change(const std::filesystem::path& workspace_root) {
  NewestChange found;
  // Taken before the folder is read: whatever lands in it afterwards changes its times again.
  found.stamp = changes_folder_stamp(workspace_root);
  if (found.stamp) {
    if (auto note = read_note(workspace_root); note && note->folder == *found.stamp) {
      found.id = std::move(note->newest);
      return found;
    }
  }
  found.id = TRY(newest_change_id(workspace_root));
  return found;
}

void remember_own_change(const std::filesystem::path& workspace_root, const NewestChange& before,
                         const std::optional<ChangesFolderStamp>& just_before_write, std::string_view change_id) {
  // Something else changed the folder between the look and the write: leave it to a listing.
  if (!before.stamp || just_before_write != before.stamp) return;
  const auto after = changes_folder_stamp(workspace_root);
  if (!after) return;
  NewestChangeNote note;
  note.workspace_root = workspace_root.native();
  note.folder = *after;
  note.noted_at_ns = now_ns();
  note.newest = before.id && *before.id > change_id ? *before.id : std::string(change_id);
  if (const auto path = log_note_path(workspace_root)) write_log_note(*path, json::compact_text(note).text);
}

}  // namespace tessak
