#include "notebook/notebook_change.hpp"

namespace tessak {
namespace {

using json::Json;

Json optional_text(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace

std::string_view change_kind_text(NotebookChangeKind kind) {
  switch (kind) {
    case NotebookChangeKind::NoteUpsert: return "note.upsert";
    case NotebookChangeKind::NoteDelete: return "note.delete";
    case NotebookChangeKind::AttachmentUpsert: return "attachment.upsert";
    case NotebookChangeKind::AttachmentDelete: return "attachment.delete";
    case NotebookChangeKind::GraphUpsert: return "graph.upsert";
    case NotebookChangeKind::DiagramUpsert: return "diagram.upsert";
    case NotebookChangeKind::CommentUpsert: return "comment.upsert";
    case NotebookChangeKind::CommentDelete: return "comment.delete";
  }
  return "note.upsert";
}

json::ReadResult<NotebookChange> NotebookChange::read_json(const json::Value& value) {
  static constexpr std::string_view fields[] = {"format", "changeId",  "workspaceId", "deviceId",
                                                "authorMemberId", "parentHeads", "kind", "path",
                                                "objectId", "contentHash", "createdAt"};
  const auto r = TRY(json::RecordReader::open(value, "NotebookChange", fields));
  NotebookChange out;
  out.format = TRY(r.required<std::string>("format"));
  out.change_id = TRY(r.required<std::string>("changeId"));
  out.workspace_id = TRY(r.required<std::string>("workspaceId"));
  out.device_id = TRY(r.required<std::string>("deviceId"));
  out.author_member_id = TRY(r.required<std::string>("authorMemberId"));
  out.parent_heads = TRY(r.required<std::vector<std::string>>("parentHeads"));
  out.kind = TRY(r.required<std::string>("kind"));
  out.path = TRY(r.required<std::string>("path"));
  out.object_id = TRY(r.optional<std::string>("objectId"));
  out.content_hash = TRY(r.optional<std::string>("contentHash"));
  out.created_at = TRY(r.required<std::string>("createdAt"));
  return out;
}

Json NotebookChange::to_json() const {
  Json out = Json::object();
  out["format"] = format;
  out["changeId"] = change_id;
  out["workspaceId"] = workspace_id;
  out["deviceId"] = device_id;
  out["authorMemberId"] = author_member_id;
  out["parentHeads"] = parent_heads;
  out["kind"] = kind;
  out["path"] = path;
  out["objectId"] = optional_text(object_id);
  out["contentHash"] = optional_text(content_hash);
  out["createdAt"] = created_at;
  return out;
}

Result<NotebookChange> parse_notebook_change(std::string_view text) { return json::read_text<NotebookChange>(text); }

std::string serialize_notebook_change(const NotebookChange& change) { return json::to_compact(change.to_json()); }

std::string notebook_change_file_text(const NotebookChange& change) { return json::to_pretty(change.to_json()); }

}  // namespace tessak
