#include "notebook/notebook_change.hpp"

namespace tessak {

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

Result<NotebookChange> parse_notebook_change(std::string_view text) { return json::read_text<NotebookChange>(text); }

std::string serialize_notebook_change(const NotebookChange& change) { return json::to_compact(json::write(change)); }

std::string notebook_change_file_text(const NotebookChange& change) { return json::to_pretty(json::write(change)); }

}  // namespace tessak
