/*
 * Maps change kinds to the texts the log stores, checks the form of change ids, and reads and
 * writes change records through the header's JSON record description.
 */
#include "notebook/notebook_change.hpp"

#include <algorithm>

#include "common/encoding/hex.hpp"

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
  // Reached only by a value outside the enumeration, which is then written as a note upsert.
  return "note.upsert";
}

bool is_change_id(std::string_view id) {
  // The lengths add up as "chg_" (4) + 17 digits + "_" (1) + 32 hex = 54 characters, with the
  // underscore at index 21.
  if (id.size() != 54 || !id.starts_with("chg_") || id[21] != '_') return false;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return std::ranges::all_of(id.substr(4, 17), digit) && is_lower_hex(id.substr(22));
}

Result<NotebookChange> parse_notebook_change(std::string_view text) { return json::read_text<NotebookChange>(text); }

std::string serialize_notebook_change(const NotebookChange& change) { return json::to_compact(json::write(change)); }

std::string notebook_change_file_text(const NotebookChange& change) { return json::to_pretty(json::write(change)); }

}  // namespace tessak
