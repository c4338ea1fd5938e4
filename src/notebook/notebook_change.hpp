#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "common/json/record.hpp"

namespace tessak {

// The codes are what callers pass; the texts are what the log and the relay store.
enum class NotebookChangeKind : std::uint8_t {
  NoteUpsert = 0,
  NoteDelete = 1,
  AttachmentUpsert = 2,
  AttachmentDelete = 3,
  GraphUpsert = 4,
  DiagramUpsert = 5,
  CommentUpsert = 6,
  CommentDelete = 7,
};

std::string_view change_kind_text(NotebookChangeKind kind);

inline constexpr std::string_view kNotebookChangeFormat = "tessak.notebook.change.v1";

// One entry of the notebook change log, stored as changes/{changeId}.json.
struct NotebookChange {
  std::string format;
  std::string change_id;
  std::string workspace_id;
  std::string device_id;
  std::string author_member_id;
  std::vector<std::string> parent_heads;  // none or the one change that was newest
  std::string kind;
  std::string path;  // relative to the notes folder, "/" between components
  std::optional<std::string> object_id;     // "obj_" + hex; none for changes without content
  std::optional<std::string> content_hash;  // "sha256:" + the same hex
  std::string created_at;
};

template <>
struct json::Describe<NotebookChange> {
  static constexpr auto record = json::describe_record<NotebookChange>(
      "NotebookChange", json::required("format", &NotebookChange::format),
      json::required("changeId", &NotebookChange::change_id),
      json::required("workspaceId", &NotebookChange::workspace_id),
      json::required("deviceId", &NotebookChange::device_id),
      json::required("authorMemberId", &NotebookChange::author_member_id),
      json::required("parentHeads", &NotebookChange::parent_heads), json::required("kind", &NotebookChange::kind),
      json::required("path", &NotebookChange::path),
      json::optional("objectId", &NotebookChange::object_id, json::WhenAbsent::null),
      json::optional("contentHash", &NotebookChange::content_hash, json::WhenAbsent::null),
      json::required("createdAt", &NotebookChange::created_at));
};

// "chg_", 17 digits of UTC time, "_", 32 lower-case hex digits: the form of the ids this
// program makes, which sort by the time they were made.
bool is_change_id(std::string_view id);

// Reads a change record; unknown keys are ignored, content ids may be absent or null.
Result<NotebookChange> parse_notebook_change(std::string_view text);
// The compact form: the reply of the change listing and what the sync seals.
std::string serialize_notebook_change(const NotebookChange& change);
// The form of the change file: two-space indentation, no final newline.
std::string notebook_change_file_text(const NotebookChange& change);

}  // namespace tessak
