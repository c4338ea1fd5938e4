#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "common/json/record.hpp"
#include "common/root_folder.hpp"
#include "notebook/notebook_change.hpp"
#include "notebook/notebook.hpp"

namespace tessak {

// Graph and diagram documents: one JSON file per document under the notes folder's hidden .tessak
// folder, named by a short id. Their content belongs to the page, which writes it whole; the
// back end only stores, lists, creates and deletes them.
enum class DocumentKind { Graph, Diagram };

struct DocumentSummary {
  std::string id;
  std::string name;
  std::optional<std::string> modified;
};

template <>
struct json::Describe<DocumentSummary> {
  static constexpr auto record = json::describe_record<DocumentSummary>(
      "DocumentSummary", json::required("id", &DocumentSummary::id), json::required("name", &DocumentSummary::name),
      json::optional("modified", &DocumentSummary::modified, json::WhenAbsent::null));
};

// The document's file: Other "invalid id" for a blank id or one holding "/", "\" or "..";
// blanks around the id do not count. The kind's folder is created when missing.
Result<std::filesystem::path> document_path(const RootFolder& notes_root, DocumentKind kind,
                                            std::string_view id);

Result<std::string> read_document(const RootFolder& notes_root, DocumentKind kind, std::string_view id);

// Replaces the document and records it.
Status write_document(const NotebookContext& notebook, const RootFolder& notes_root, DocumentKind kind,
                      std::string_view id, std::string_view content);

// A new document with starter content named `name` (the kind's default name when blank), its
// id slugged from the name ("incident-map", then "incident-map-1", …). Answers the id.
Result<std::string> create_document(const NotebookContext& notebook, const RootFolder& notes_root,
                                    DocumentKind kind, std::string_view name);

// Removes the document when it exists; nothing is recorded.
Status delete_document(const RootFolder& notes_root, DocumentKind kind, std::string_view id);

// Every document of the kind, sorted by Unicode lower-case name. A file that cannot be read or
// is not a JSON object with a usable name is listed under its id.
Result<std::vector<DocumentSummary>> list_documents(const RootFolder& notes_root, DocumentKind kind);

}  // namespace tessak
