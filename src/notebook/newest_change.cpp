#include "notebook/newest_change.hpp"

#include "common/json/compact_text.hpp"
#include "common/json/read.hpp"
#include "common/unicode_text.hpp"
#include "notebook/change_log.hpp"
#include "notebook/log_note.hpp"

namespace tessak {
namespace {

// Kept in this installation's application-data folder, one per workspace folder, never in the
// workspace itself: a shared folder would carry it to installations whose folder state differs.
struct NewestChangeNote {
  std::string workspace_root;
  ChangesFolderStamp folder;
  // Whether `newest` holds for as long as the folder keeps that stamp.
  bool firm = false;
  // Whether the folder's stamp is the one this installation's own write left.
  bool own_write = false;
  std::optional<std::string> newest;
};

}  // namespace
}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<NewestChangeNote> {
  static constexpr auto record = describe_record<NewestChangeNote>(
      "NewestChangeNote", required("workspaceRoot", &NewestChangeNote::workspace_root),
      required("folder", &NewestChangeNote::folder), required("firm", &NewestChangeNote::firm),
      required("ownWrite", &NewestChangeNote::own_write),
      optional("newest", &NewestChangeNote::newest, WhenAbsent::null));
};
}  // namespace tessak::json

namespace tessak {
namespace {

std::optional<NewestChangeNote> read_note(const RootFolder& workspace_root) {
  const auto path = log_note_path(workspace_root.path());
  if (!path) return std::nullopt;
  auto note = json::read_file<NewestChangeNote>(*path);
  if (!note || note->workspace_root != workspace_root.path().native()) return std::nullopt;
  return std::move(*note);
}

}  // namespace

Result<NewestChange> find_newest_change(const RootFolder& workspace_root, const Clock& clock) {
  NewestChange found;
  // Taken before the folder is read: whatever lands in it afterwards changes its times again.
  found.look = look_at_changes_folder(workspace_root, clock);
  const auto note = read_note(workspace_root);
  const bool as_noted = note && found.look.stamp && note->folder == *found.look.stamp;
  if (as_noted && note->firm) {
    found.id = note->newest;
    found.firm = true;
    return found;
  }
  found.id = TRY(newest_change_id(workspace_root));
  // A folder still as this installation's own write left it has seen no change since that
  // this listing could miss and a later look could not tell, other than one the write's note
  // could miss as well: within the same tick of the clock, from another hand.
  found.firm = found.look.settled || (as_noted && note->own_write);
  return found;
}

void note_newest_after_write(const RootFolder& workspace_root, const std::optional<NewestChange>& looked,
                             const std::optional<ChangesFolderStamp>& before, const ChangesFolderStamp& after,
                             std::span<const std::string> stems) {
  const auto path = log_note_path(workspace_root.path());
  if (!path) return;
  NewestChangeNote note{workspace_root.path().native(), after, false, true, std::nullopt};
  if (looked) {
    if (looked->look.stamp == before) {
      note.firm = looked->firm;
      note.newest = looked->id;
    }
  } else if (const auto earlier = read_note(workspace_root); earlier && before && earlier->folder == *before) {
    note.firm = earlier->firm;
    note.newest = earlier->newest;
  }
  // Otherwise something else changed the folder between the look and the write: the note then
  // only tells that the folder is as this write left it, and the next look lists it.
  for (const auto& stem : stems) {
    if (is_valid_utf8(stem) && (!note.newest || stem > *note.newest)) note.newest = stem;
  }
  write_log_note(*path, json::compact_text(note).text);
}

bool left_by_own_write(const RootFolder& workspace_root, const ChangesFolderStamp& stamp) {
  const auto note = read_note(workspace_root);
  return note && note->own_write && note->folder == stamp;
}

}  // namespace tessak
