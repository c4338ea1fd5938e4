#include "workspace/notes_root.hpp"

#include "common/paths.hpp"
#include "common/planted_links.hpp"
#include "common/utf8.hpp"

namespace tessak {

Result<RootFolder> resolve_notes_root(const std::optional<std::string>& custom) {
  std::filesystem::path folder;
  if (custom && !is_blank(*custom)) {
    std::string_view text = trim_unicode_white_space(*custom);
    const auto home = home_dir();
    if (text.starts_with('~') && home) {
      text.remove_prefix(1);
      while (!text.empty() && (text.front() == '/' || text.front() == '\\')) text.remove_prefix(1);
      folder = *home / std::string(text);
    } else {
      folder = std::string(text);
    }
  } else {
    const auto home = home_dir();
    if (!home) return fail(AppError::io("could not resolve a home directory"));
    folder = *home / "Tessak Notes";
  }
  // The page hands back the root it was given, which may since have become a link that another
  // user put in the folder's place; the command then works in the folder this walk opened.
  return open_folder_following_own_links(folder);
}

}  // namespace tessak
