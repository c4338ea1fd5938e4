#include "runbooks/runbook_folder.hpp"

#include "common/path_parts.hpp"
#include "common/utf8.hpp"
#include "notes/notes_folder.hpp"
#include "runbooks/runbook_record.hpp"
#include "runbooks/runbook_text.hpp"

namespace tessak {

Result<RootFolder> runbooks_folder(const RootFolder& notes_root, std::string_view folder_text) {
  auto text = trim_path_separators(trim_unicode_white_space(folder_text));
  if (text.empty()) text = kDefaultRunbooksFolder;
  for (const auto piece : split_any(text, "/\\")) {
    if (piece == "..") return fail(AppError::other("invalid runbooks folder"));
  }
  std::filesystem::path relative;
  for (const auto piece : split_any(text, "/")) {
    if (!piece.empty() && piece != ".") relative /= std::string(piece);
  }
  // Each piece is checked before anything is created beyond it, and opened from the one before: a
  // link that leads out of the notes folder is refused, one that stays inside resolves to the
  // folder it names.
  return notes_subfolder(notes_root, relative, "path is outside the vault");
}

}  // namespace tessak
