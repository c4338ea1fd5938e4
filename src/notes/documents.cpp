#include "notes/documents.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "common/ascii.hpp"
#include "common/json/parse.hpp"
#include "common/path_parts.hpp"
#include "common/real_path.hpp"
#include "common/rooted_files.hpp"
#include "common/unicode_case.hpp"
#include "common/utf8.hpp"
#include "common/uuid.hpp"
#include "notebook/notebook.hpp"
#include "notes/read_budget.hpp"
#include "notes/notes_folder_files.hpp"
#include "notes/path_guard.hpp"
#include "notes/notes_folder_names.hpp"
#include "notes/resolved_changes.hpp"

namespace tessak {
namespace {

struct KindInfo {
  std::string_view folder;
  NotebookChangeKind change;
  std::string_view default_name;
};

KindInfo info_of(DocumentKind kind) {
  if (kind == DocumentKind::Graph) return {"graphs", NotebookChangeKind::GraphUpsert, "Untitled Graph"};
  return {"diagrams", NotebookChangeKind::DiagramUpsert, "Untitled Diagram"};
}

constexpr std::string_view kOutsideNotesFolder = "path is outside the notes vault";

// A notes folder kept in git may carry a link at the folder; it is taken only while it stays
// inside.
Result<RootFolder> document_folder(const RootFolder& notes_root, DocumentKind kind) {
  return notes_subfolder(notes_root, std::filesystem::path(".tessak") / info_of(kind).folder, kOutsideNotesFolder);
}

// Each run of characters other than ASCII letters and digits becomes one "-".
std::string slug(std::string_view name) {
  std::string out;
  bool after_other = false;
  for (const char32_t c : decode_utf8(name).value_or(std::vector<char32_t>{})) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (alnum) {
      out += ascii_lower(static_cast<char>(c));
    } else if (!after_other) {
      out += '-';
    }
    after_other = !alnum;
  }
  const auto first = out.find_first_not_of('-');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of('-') - first + 1);
}

// Keys in alphabetical order, as the page's own documents are written.
std::string starter_content(DocumentKind kind, const std::string& name) {
  json::Json doc = json::Json::object();
  doc["edges"] = json::Json::array();
  doc["name"] = name;
  doc["nodes"] = json::Json::array();
  if (kind == DocumentKind::Graph) doc["settings"] = json::Json{{"showAutoLinks", true}};
  doc["version"] = 1;
  return json::to_pretty(doc);
}

std::string document_name(std::string_view content, const std::string& id) {
  const auto parsed = json::parse(content);
  if (parsed && parsed->is_object()) {
    const json::Value* name = parsed->find("name");
    if (name && name->is_string() && !is_blank(name->text)) return name->text;
  }
  return id;
}

}  // namespace

Result<std::filesystem::path> document_path(const RootFolder& notes_root, DocumentKind kind, std::string_view id) {
  const std::string_view trimmed = trim_unicode_white_space(id);
  if (trimmed.empty() || trimmed.find_first_of("/\\") != std::string_view::npos ||
      trimmed.find("..") != std::string_view::npos) {
    return fail(AppError::other("invalid id"));
  }
  const auto file = TRY(document_folder(notes_root, kind)).path() / (std::string(trimmed) + ".json");
  // The file itself may be a link too: the notes folder's guard decides where it leads.
  return guard_notes_path(notes_root, file.native());
}

Result<std::string> read_document(const RootFolder& notes_root, DocumentKind kind, std::string_view id) {
  return read_notes_text(notes_root, TRY(document_path(notes_root, kind, id)));
}

Status write_document(const NotebookContext& notebook, const RootFolder& notes_root, DocumentKind kind,
                      std::string_view id, std::string_view content) {
  const auto file = TRY(document_path(notes_root, kind, id));
  TRY_STATUS(write_notes_file(notes_root, file, content));
  return record_resolved_change(notebook, notes_root, file, info_of(kind).change, content);
}

Result<std::string> create_document(const NotebookContext& notebook, const RootFolder& notes_root, DocumentKind kind,
                                    std::string_view name) {
  const auto folder = TRY(document_folder(notes_root, kind));
  const std::string_view trimmed = trim_unicode_white_space(name);
  const std::string title(trimmed.empty() ? info_of(kind).default_name : trimmed);
  std::string base = slug(trimmed);
  if (base.empty()) base = "graph-" + uuid_v4_simple();
  const std::string content = starter_content(kind, title);
  const auto file = TRY(write_at_free_dashed_name(folder, base, ".json", content));
  TRY_STATUS(record_resolved_change(notebook, notes_root, file, info_of(kind).change, content));
  return std::string(name_stem(file.filename().native()));
}

Status delete_document(const RootFolder& notes_root, DocumentKind kind, std::string_view id) {
  const auto file = TRY(document_path(notes_root, kind, id));
  // A missing document is no error.
  return remove_below(notes_root, relative_below(notes_root.path(), file));
}

Result<std::vector<DocumentSummary>> list_documents(const RootFolder& notes_root, DocumentKind kind) {
  const auto folder = TRY(document_folder(notes_root, kind));
  remove_stale_write_temps_in(folder.fd());
  const auto entries = TRY(list_open_folder(folder.fd()));
  std::vector<std::pair<std::string, DocumentSummary>> keyed;
  // Only a name is wanted of each file, and this runs on the thread that answers every command:
  // past what one call reads in all, a document is listed under its id, as an unreadable one is.
  ReadBudget budget(kMaxDocumentFileBytes);
  for (const auto& entry : entries) {
    if (name_extension(entry.name) != "json") continue;
    // A folder, a pipe or a device is no document (a link is listed, though never read here).
    if (entry.type != RootedEntryType::File && entry.type != RootedEntryType::Link) continue;
    const std::string id(name_stem(entry.name));
    if (!is_valid_utf8(id)) continue;
    struct stat status {};
    const bool seen = ::fstatat(folder.fd(), entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    const auto modified = seen ? modification_time_text(status) : std::nullopt;
    // A link is never read: what it names could lie anywhere. A file read is read no further
    // than the size that its status claimed and the budget took.
    const bool readable = seen && S_ISREG(status.st_mode);
    const auto size = readable ? static_cast<std::uint64_t>(status.st_size) : 0;
    const auto content = readable && !budget.take(size)
                             ? read_file_in(folder.fd(), entry.name, folder.path() / entry.name, size)
                             : Result<std::optional<std::string>>(std::nullopt);
    const std::string text = content && *content && is_valid_utf8(**content) ? **content : std::string();
    DocumentSummary summary{id, document_name(text, id), modified};
    keyed.emplace_back(unicode_lower(summary.name), std::move(summary));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<DocumentSummary> documents;
  for (auto& [key, summary] : keyed) documents.push_back(std::move(summary));
  return documents;
}

}  // namespace tessak
