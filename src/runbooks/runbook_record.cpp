/*
 * Settles the title, date and relative path shown for a runbook, each falling back in order when
 * its first source is blank or missing.
 */
#include "runbooks/runbook_record.hpp"

#include "common/real_path.hpp"
#include "common/utf8.hpp"
#include "common/time.hpp"

namespace tessak {

std::string settle_title(const FrontMatter& front_matter, const std::filesystem::path& file) {
  if (front_matter.title && !is_blank(*front_matter.title)) return *front_matter.title;
  if (auto heading = first_heading(front_matter.body)) return std::move(*heading);
  return path_text(file.stem());
}

std::optional<std::string> settle_date(const FrontMatter& front_matter, const std::optional<timespec>& modified) {
  if (front_matter.date && !is_blank(*front_matter.date)) return front_matter.date;
  if (!modified) return std::nullopt;
  return file_time_text(*modified);
}

std::string notes_relative_text(const std::filesystem::path& notes_root, const std::filesystem::path& path) {
  // A walk's paths are the root, a separator and plain names: the rest of the text is the
  // relative path, without taking either path apart.
  const std::string_view whole = path.native();
  const std::string_view root = notes_root.native();
  // On the fast path, root "/notes" and path "/notes/Runbooks/a.md" give "Runbooks/a.md" by
  // cutting the text. A root ending in "/", or a remainder with empty pieces, goes to the general
  // path instead.
  if (!root.empty() && !root.ends_with('/') && whole.size() > root.size() + 1 && whole.starts_with(root) &&
      whole[root.size()] == '/') {
    const auto rest = whole.substr(root.size() + 1);
    if (!rest.starts_with('/') && !rest.ends_with('/') && rest.find("//") == std::string_view::npos) {
      return to_valid_utf8(rest);
    }
  }
  // A path outside the root is shown whole rather than as a "../" path.
  if (!path_is_within(path, notes_root)) return path_text(path);
  return path_text(path.lexically_relative(notes_root));
}

}  // namespace tessak
