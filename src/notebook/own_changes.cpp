#include "notebook/own_changes.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "common/json/compact_text.hpp"
#include "common/json/read.hpp"
#include "common/path_parts.hpp"
#include "common/rooted_files.hpp"
#include "common/unicode_text.hpp"
#include "notebook/change_log.hpp"
#include "notebook/log_lock.hpp"
#include "notebook/log_note.hpp"
#include "notebook/newest_change.hpp"
#include "notebook/notebook_paths.hpp"
#include "notebook/objects.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;

// What one look found among the change ids that name files after `floor` (all of them when
// none) up to `through`: how many there were, a hash of them, and which were this device's.
// As long as the same ids are there, the next look need not open the others again: a change
// file is never rewritten with another record. While the folder itself is still as it was
// (`folder`), no entry came or went, and the look need not even list it; this installation's
// writers of the log keep `folder`, `own` and `others` up to date as they write.
struct OwnChangesNote {
  std::string workspace_root;
  std::string device_id;
  ChangesFolderStamp folder;
  // Whether the note holds for as long as the folder keeps that stamp (see ChangesFolderLook).
  bool firm = false;
  std::optional<std::string> floor;
  std::string through;
  std::uint64_t names = 0;
  std::string names_hash;
  std::vector<std::string> own;     // ascending; those after `through` were written since
  std::vector<std::string> others;  // the files not named by an id, read at every look
};

// Beyond this many changes of its own waiting, a note would cost about what it saves.
constexpr std::size_t kMaxNotedOwn = 4096;

}  // namespace
}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<OwnChangesNote> {
  static constexpr auto record = describe_record<OwnChangesNote>(
      "OwnChangesNote", required("workspaceRoot", &OwnChangesNote::workspace_root),
      required("deviceId", &OwnChangesNote::device_id),
      required("folder", &OwnChangesNote::folder), required("firm", &OwnChangesNote::firm),
      optional("floor", &OwnChangesNote::floor, WhenAbsent::null), required("through", &OwnChangesNote::through),
      required("names", &OwnChangesNote::names), required("namesHash", &OwnChangesNote::names_hash),
      required("own", &OwnChangesNote::own), required("others", &OwnChangesNote::others));
};
}  // namespace tessak::json

namespace tessak {
namespace {

using Ids = std::vector<std::string>;

// The log's file names, by what they say.
struct LogNames {
  Ids ids;                          // the change ids that name files, ascending
  std::vector<std::string> others;  // whole names of the files named otherwise
};

// Of the ids, only those after `from` (all when none) are kept: only they can matter, and the
// sort then costs nothing for the history before them.
Result<LogNames> log_names(const RootFolder& workspace_root, const std::optional<std::string>& from) {
  const auto keep = [&](std::string_view name) {
    const auto stem = name_stem(name);
    return !from || !is_change_id(stem) || stem > *from;
  };
  LogNames names;
  // All ids have one length, so ascending file names are ascending ids.
  for (auto& name : TRY(list_change_file_names(workspace_root, keep))) {
    if (const auto stem = name_stem(name); is_change_id(stem)) names.ids.emplace_back(stem);
    else names.others.push_back(std::move(name));
  }
  return names;
}

Ids::const_iterator first_after(const Ids& ids, const std::optional<std::string>& after) {
  return after ? std::upper_bound(ids.begin(), ids.end(), *after) : ids.begin();
}

// The lower of two starting points, none (the log's start) being the lowest.
std::optional<std::string> lower_of(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!a || !b) return std::nullopt;
  return std::min(*a, *b);
}

std::string hash_of(Ids::const_iterator from, Ids::const_iterator to) {
  std::string joined;
  joined.reserve(static_cast<std::size_t>(to - from) * 55);
  for (auto id = from; id != to; ++id) (joined += *id) += '\n';
  return sha256_hex(joined);
}

struct FoundChange {
  std::string file_name;
  NotebookChange change;
};

class OwnChangesLook {
 public:
  OwnChangesLook(const RootFolder& workspace_root, std::string_view device_id, const Clock& clock)
      : root_(workspace_root), folder_(notebook_changes_dir(workspace_root.path())), device_id_(device_id),
        note_path_(log_note_path(workspace_root.path(), "own-changes")), clock_(clock) {}

  // This device's changes among the files named after `after` and those not named by an id,
  // in file-name order, whatever ids their records hold.
  Result<std::vector<FoundChange>> files_after(const std::optional<std::string>& after) {
    if (auto noted = read_note(after); noted && trusts(*noted, look_at_changes_folder(root_, clock_)))
      return noted_files_after(*noted, after);
    // A look that leaves a note excludes this installation's writers of the log, so that no
    // write of theirs falls between its look at the folder and its note.
    const LogLock lock(root_.path(), LogLockWait());
    // Taken before the folder is listed: whatever lands in it afterwards changes its times.
    const auto look = look_at_changes_folder(root_, clock_);
    auto noted = read_note(after);
    if (noted && trusts(*noted, look)) return noted_files_after(*noted, after);
    const auto names = TRY(log_names(root_, noted ? lower_of(after, noted->floor) : after));
    const auto first = first_after(names.ids, after);
    std::vector<FoundChange> own;
    auto unread = first;
    if (noted && still_holds(*noted, names.ids)) {
      // Writers since may have noted ids of their own, after its `through` or (a clock set
      // back) among the ids it covers; only those the listing still finds are read, and those
      // after `through` with the rest of the new ones.
      for (const auto& id : noted->own) {
        if ((!after || id > *after) && id <= noted->through && std::ranges::binary_search(names.ids, id))
          TRY_STATUS(read_into(own, id + ".json"));
      }
      unread = std::upper_bound(first, names.ids.cend(), noted->through);
    }
    for (auto id = unread; id != names.ids.cend(); ++id) TRY_STATUS(read_into(own, *id + ".json"));
    Ids own_ids;
    for (const auto& found : own) own_ids.emplace_back(name_stem(found.file_name));
    std::ranges::sort(own_ids);
    if (lock.held() && look.stamp) {
      // As firm as the look, or as the note of this installation's own write that left the
      // folder as it is (see find_newest_change).
      const bool firm = look.settled || left_by_own_write(root_, *look.stamp);
      write_note(*look.stamp, firm, after, {first, names.ids.cend()}, std::move(own_ids), names.others);
    }
    for (const auto& name : names.others) TRY_STATUS(read_into(own, name));
    std::ranges::sort(own, {}, &FoundChange::file_name);
    return own;
  }

  // The change of `id`'s file when it is this device's; none when it is another's or missing.
  Result<std::optional<FoundChange>> own_file_named(const std::string& id) {
    if (!is_change_id(id)) return std::nullopt;
    // As the listing does, only a regular file counts.
    const auto status = status_below(root_, notebook_relative_dir() / "changes" / (id + ".json"));
    if (!status || !*status || !S_ISREG((*status)->st_mode)) return std::nullopt;
    std::vector<FoundChange> own;
    TRY_STATUS(read_into(own, id + ".json"));
    if (own.empty()) return std::nullopt;
    return std::move(own.front());
  }

  // This device's file with the greatest id at or before `id`, read from the newest back; none
  // when there is none.
  Result<std::optional<FoundChange>> newest_own_up_to(const std::string& id) {
    const auto names = TRY(log_names(root_, std::nullopt));
    std::vector<FoundChange> own;
    for (auto at = first_after(names.ids, id); at != names.ids.cbegin() && own.empty();) {
      --at;
      TRY_STATUS(read_into(own, *at + ".json"));
    }
    if (own.empty()) return std::nullopt;
    return std::move(own.front());
  }

 private:
  // The files the note names, in a folder that has not changed since.
  Result<std::vector<FoundChange>> noted_files_after(const OwnChangesNote& note,
                                                     const std::optional<std::string>& after) {
    std::vector<FoundChange> own;
    for (const auto& id : note.own) {
      if (!after || id > *after) TRY_STATUS(read_into(own, id + ".json"));
    }
    for (const auto& name : note.others) TRY_STATUS(read_into(own, name));
    std::ranges::sort(own, {}, &FoundChange::file_name);
    return own;
  }

  static bool trusts(const OwnChangesNote& note, const ChangesFolderLook& look) {
    return note.firm && look.stamp && note.folder == *look.stamp;
  }

  Status read_into(std::vector<FoundChange>& own, const std::string& file_name) {
    // The folder is opened once per look, below the workspace folder held open.
    if (!changes_) {
      auto opened = TRY(open_changes_folder(root_));
      if (!opened) return fail(AppError::io(path_text(folder_ / file_name) + ": " + os_error_text(ENOENT)));
      changes_ = std::move(*opened);
    }
    auto change = TRY(read_notebook_change_in(changes_.get(), folder_, file_name));
    if (change.device_id == device_id_) own.push_back({file_name, std::move(change)});
    return {};
  }

  // The note of an earlier look that can answer for the ids after `after`.
  std::optional<OwnChangesNote> read_note(const std::optional<std::string>& after) const {
    if (!note_path_) return std::nullopt;
    auto note = json::read_file<OwnChangesNote>(*note_path_);
    if (!note || note->workspace_root != root_.path().native() || note->device_id != device_id_) return std::nullopt;
    // It knows nothing of the ids between a marker that went back and its floor.
    if (note->floor && (!after || *after < *note->floor)) return std::nullopt;
    return std::move(*note);
  }

  // The ids that the note covers are all still there and no other came among them: then only
  // the ids after its `through` are new.
  static bool still_holds(const OwnChangesNote& note, const Ids& ids) {
    const auto from = first_after(ids, note.floor);
    const auto to = std::upper_bound(from, ids.cend(), note.through);
    return static_cast<std::uint64_t>(to - from) == note.names && hash_of(from, to) == note.names_hash;
  }

  // `ids` are those after `after`, which the note then covers.
  void write_note(const ChangesFolderStamp& stamp, bool firm, const std::optional<std::string>& after,
                  std::ranges::subrange<Ids::const_iterator> ids, Ids own,
                  const std::vector<std::string>& others) const {
    if (!note_path_ || own.size() > kMaxNotedOwn) return;
    // A name that would not read back as it is written is better listed every time.
    if (!std::ranges::all_of(others, [](const std::string& name) { return is_valid_utf8(name); })) return;
    const OwnChangesNote note{root_.path().native(),
                              std::string(device_id_),
                              stamp,
                              firm,
                              after,
                              ids.empty() ? after.value_or("") : ids.back(),
                              ids.size(),
                              hash_of(ids.begin(), ids.end()),
                              std::move(own),
                              others};
    write_log_note(*note_path_, json::compact_text(note).text);
  }

  const RootFolder& root_;
  const fs::path folder_;  // as errors name it
  UniqueFd changes_;
  std::string_view device_id_;
  const std::optional<fs::path> note_path_;
  const Clock& clock_;
};

}  // namespace

Result<std::vector<NotebookChange>> own_changes_after(const RootFolder& workspace_root, std::string_view device_id,
                                                      const std::optional<std::string>& after, const Clock& clock) {
  std::vector<NotebookChange> changes;
  for (auto& found : TRY(OwnChangesLook(workspace_root, device_id, clock).files_after(after))) {
    // Decided by the record's own id, as every file of the log once was.
    if (!after || found.change.change_id > *after) changes.push_back(std::move(found.change));
  }
  return changes;
}

Result<std::optional<std::string>> newest_own_change_id(const RootFolder& workspace_root, std::string_view device_id,
                                                        const std::optional<std::string>& pushed, const Clock& clock) {
  OwnChangesLook look(workspace_root, device_id, clock);
  auto own = TRY(look.files_after(pushed));
  if (pushed) {
    // Every id-named file not read yet comes before those after the marker: the newest of them
    // is the marker's own, unless the log lost it or it is another device's; then they are read
    // from the marker back.
    auto earlier = TRY(look.own_file_named(*pushed));
    if (!earlier) earlier = TRY(look.newest_own_up_to(*pushed));
    if (earlier) {
      own.push_back(std::move(*earlier));
      std::ranges::sort(own, {}, &FoundChange::file_name);
    }
  }
  if (own.empty()) return std::nullopt;
  return std::move(own.back().change.change_id);
}

void note_own_changes_after_write(const RootFolder& workspace_root, const std::optional<ChangesFolderStamp>& before,
                                  const ChangesFolderStamp& after, std::span<const LoggedFile> files) {
  const auto path = log_note_path(workspace_root.path(), "own-changes");
  if (!path || !before) return;
  auto note = json::read_file<OwnChangesNote>(*path);
  if (!note || note->workspace_root != workspace_root.path().native() || note->folder != *before) return;
  note->folder = after;
  bool notable = true;
  for (const auto& file : files) {
    if (const auto stem = name_stem(file.name); !is_change_id(stem)) {
      notable = notable && is_valid_utf8(file.name);
      if (std::ranges::find(note->others, file.name) == note->others.end()) note->others.push_back(file.name);
    } else if (file.device_id == note->device_id && (!note->floor || stem > *note->floor)) {
      const auto at = std::ranges::lower_bound(note->own, stem);
      if (at == note->own.end() || *at != stem) note->own.emplace(at, stem);
    }
  }
  // Left as it was, it could still match a folder whose times the write did not change (two
  // changes within one tick of a coarse clock).
  if (!notable || note->own.size() > kMaxNotedOwn) return forget_log_note(*path);
  write_log_note(*path, json::compact_text(*note).text);
}

}  // namespace tessak
