#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "common/json/record.hpp"
#include "common/root_folder.hpp"

namespace tessak {

// One runbook as the detail view shows and edits it.
struct RunbookDocument {
  std::string id;  // the guarded full path
  std::string rel_path;
  std::string title;
  std::optional<std::string> date;
  std::vector<std::string> tags;
  std::string content;  // the whole file, front matter included
};

inline constexpr std::string_view kUntitledRunbook = "Untitled runbook";

// Reads a runbook at a path that has passed the notes path guard, below the open notes folder.
Result<RunbookDocument> read_runbook_document(const RootFolder& notes_root, const std::filesystem::path& guarded);
// The same for an id from the page, which must lie inside the notes folder.
Result<RunbookDocument> load_runbook(const RootFolder& notes_root, std::string_view id);

// The starter text of a new runbook.
std::string new_runbook_text(std::string_view title, std::string_view day);

// Lower-case ASCII letters and digits, one "-" for each run of anything else, none at the ends.
std::string runbook_slug(std::string_view title);

// Writes a new runbook named after its title into the open runbooks folder ("{slug}.md", else
// "{slug}-1.md", ...), never over an existing entry; answers its path.
Result<std::filesystem::path> create_runbook_file(const RootFolder& folder, std::string_view title);

// Removes the runbook and its comment threads when the path is a regular file; answers
// whether it removed one. A comment file that cannot be removed does not fail it.
Result<bool> delete_runbook_file(const RootFolder& notes_root, const std::filesystem::path& guarded);

}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<RunbookDocument> {
  static constexpr auto record = describe_record<RunbookDocument>(
      "RunbookDocument", required("id", &RunbookDocument::id), required("relPath", &RunbookDocument::rel_path),
      required("title", &RunbookDocument::title), optional("date", &RunbookDocument::date, WhenAbsent::null),
      required("tags", &RunbookDocument::tags), required("content", &RunbookDocument::content));
};
}  // namespace tessak::json
