/*
 * Reads, creates and deletes runbook files below the notes folder. Reading joins the file text,
 * its parsed front matter and its modification time into a RunbookDocument through the settle_
 * helpers. Creating turns the title into a slug and writes starter text at a free name. Deleting
 * removes the file first and then its comment threads.
 */
#include "runbooks/runbook_files.hpp"

#include <sys/stat.h>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "common/real_path.hpp"
#include "common/rooted_files.hpp"
#include "common/time.hpp"
#include "common/utf8.hpp"
#include "notes/notes_folder.hpp"
#include "runbooks/comment_threads.hpp"
#include "runbooks/front_matter.hpp"
#include "runbooks/runbook_record.hpp"

namespace tessak {
namespace {

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::string utc_day(SystemTime time) {
  return fmt::format("{:%Y-%m-%d}", std::chrono::floor<std::chrono::seconds>(time));
}

}  // namespace

Result<RunbookDocument> read_runbook_document(const RootFolder& notes_root, const std::filesystem::path& guarded) {
  auto content = TRY(read_notes_text(notes_root, guarded));
  auto front_matter = parse_front_matter(content);
  // The status is taken only for its modification time; a failed or missing status leaves the date
  // to the front matter, or to none, without failing the read.
  const auto status = status_below(notes_root, relative_below(notes_root.path(), guarded));
  RunbookDocument document;
  document.id = path_text(guarded);
  document.rel_path = notes_relative_text(notes_root.path(), guarded);
  document.title = settle_title(front_matter, guarded);
  document.date = settle_date(front_matter, status && *status ? std::optional((*status)->st_mtim) : std::nullopt);
  document.tags = std::move(front_matter.tags);
  document.content = std::move(content);
  return document;
}

Result<RunbookDocument> load_runbook(const RootFolder& notes_root, std::string_view id) {
  return read_runbook_document(notes_root, TRY(guard_runbook_path(notes_root, id)));
}

std::string new_runbook_text(std::string_view title, std::string_view day) {
  return fmt::format("---\ntitle: {0}\ndate: {1}\ntags: []\n---\n\n# {0}\n\n## Problem\n\n\n## What helped\n\n", title,
                     day);
}

std::string runbook_slug(std::string_view title) {
  std::string slug;
  bool after_dash = false;
  for (std::size_t pos = 0; pos < title.size();) {
    // Steps over whole UTF-8 sequences, at least one byte even for an invalid one, and treats any
    // multi-byte character as a separator. "Redis OOM — fix!" gives "redis-oom-fix": each run of
    // other characters yields one "-", and the trailing one is cut below.
    const std::size_t length = std::max<std::size_t>(1, utf8_sequence_length(title.substr(pos)));
    const char c = title[pos];
    if (length == 1 && is_ascii_alnum(c)) {
      slug += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      after_dash = false;
    } else if (!after_dash) {
      slug += '-';
      after_dash = true;
    }
    pos += length;
  }
  const auto begin = slug.find_first_not_of('-');
  // A title with no ASCII letter or digit leaves only dashes, or nothing, and so yields an empty
  // slug.
  if (begin == std::string::npos) return {};
  return slug.substr(begin, slug.find_last_not_of('-') - begin + 1);
}

Result<std::filesystem::path> create_runbook_file(const RootFolder& folder, std::string_view title_text) {
  const auto trimmed = trim_unicode_white_space(title_text);
  const std::string title = trimmed.empty() ? std::string(kUntitledRunbook) : std::string(trimmed);
  const auto day = utc_day(now());
  auto slug = runbook_slug(title);
  // A title written wholly in another script, for example, gets a time-stamped name instead.
  if (slug.empty()) slug = "runbook-" + file_stamp_compact(now());

  return write_at_free_dashed_name(folder, slug, ".md", new_runbook_text(title, day));
}

Result<bool> delete_runbook_file(const RootFolder& notes_root, const std::filesystem::path& guarded) {
  const auto relative = relative_below(notes_root.path(), guarded);
  const auto status = TRY(status_below(notes_root, relative));
  // A path that is missing or is not a regular file answers false, and nothing is removed.
  if (!status || !S_ISREG(status->st_mode)) return false;
  TRY_STATUS(remove_below(notes_root, relative));
  // The threads go with the runbook; a thread file that cannot go is left behind.
  [[maybe_unused]] const auto threads_removed = remove_comment_threads(notes_root, guarded);
  return true;
}

}  // namespace tessak
