/*
 * Turns an image reference from a note into a data URL. The reference, with "%20" decoded, is
 * first opened from the open notes folder with links followed; its canonical place must lie inside
 * the notes folder, must not be a folder, and is then read below the root up to
 * kMaxDocumentFileBytes. When that open fails, the final name is searched for across the notes
 * folder instead, and a match that leads outside is refused. The media type always comes from the
 * extension, never from the bytes.
 */
#include "notes/asset_data_url.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <utility>

#include "common/ascii.hpp"
#include "common/encoding/base64.hpp"
#include "common/files.hpp"
#include "common/path_parts.hpp"
#include "common/real_path.hpp"
#include "common/rooted_files.hpp"
#include "common/unique_fd.hpp"
#include "common/utf8.hpp"
#include "notes/notes_folder_walk.hpp"

namespace tessak {
namespace {

// The extension is compared lower-cased, so "Photo.PNG" gives "image/png"; a name without an
// extension, or with one not in the table, gives "application/octet-stream".
std::string_view mime_type(const std::filesystem::path& path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> types{{
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"bmp", "image/bmp"},
      {"svg", "image/svg+xml"},
      {"avif", "image/avif"},
  }};
  const auto name = final_name(path);
  const auto extension = name ? name_extension(*name) : std::nullopt;
  if (extension) {
    const std::string lower = ascii_lowercase(*extension);
    for (const auto& [known, type] : types) {
      if (lower == known) return type;
    }
  }
  return "application/octet-stream";
}

// Only "%20" is decoded: "a%20b%41" becomes "a b%41", and other percent escapes stay as written.
std::string decode_spaces(std::string_view src) {
  std::string out;
  for (std::size_t i = 0; i < src.size();) {
    if (src.substr(i, 3) == "%20") {
      out += ' ';
      i += 3;
    } else {
      out += src[i++];
    }
  }
  return out;
}

std::string data_url(const std::filesystem::path& file, const std::string& bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  return "data:" + std::string(mime_type(file)) + ";base64," + encode_base64({data, bytes.size()});
}

AppError outside_notes_folder() { return AppError::other("image is outside the notes vault"); }

}  // namespace

Result<std::string> asset_data_url(const RootFolder& notes_root, std::string_view src) {
  const std::string decoded = decode_spaces(src);
  // Taken from the open notes folder (an absolute reference from the top), links followed: what
  // it leads to is held, and judged by where the kernel says it is.
  const UniqueFd held(::openat(notes_root.fd(), decoded.empty() ? "." : decoded.c_str(), O_PATH | O_CLOEXEC));
  // A failed open, such as a missing file, is not answered as an error here; the name search below
  // takes over.
  if (held) {
    const auto canonical = TRY(canonical_path_of(held.get(), notes_root.path() / decoded));
    if (!path_is_within(canonical, notes_root.path())) return fail(outside_notes_folder());
    struct stat info {};
    if (::fstat(held.get(), &info) != 0) return fail(app_error_from_errno(errno));
    // A folder cannot be shown as an image, so it is refused with EISDIR.
    if (S_ISDIR(info.st_mode)) return fail(app_error_from_errno(EISDIR));
    // Read where it was found to lie, below the open folder, never through a link put on the
    // way since.
    const auto bytes = TRY(read_file_below(notes_root, relative_below(notes_root.path(), canonical),
                                           kMaxDocumentFileBytes));
    // No bytes from the read means the file vanished after it was opened.
    if (!bytes) return fail(app_error_from_errno(ENOENT));
    return data_url(canonical, *bytes);
  }
  const auto name = final_name(std::filesystem::path(decoded));
  // The search needs a final name that is valid UTF-8; otherwise the original reference is
  // answered as not found.
  if (!name || !is_valid_utf8(*name)) return fail(AppError::not_found(std::string(src)));
  std::optional<Result<std::string>> found;
  find_file_by_name(notes_root, *name, [&](const NotesFile& file) {
    if (file.leads_outside) {
      found = fail(outside_notes_folder());
      return;
    }
    auto bytes = read_walked_file(file, kMaxDocumentFileBytes);
    found = bytes ? Result<std::string>(data_url(file.path, *bytes)) : fail(std::move(bytes).error());
  });
  // Nothing matched in the walk, so the reference is answered as not found.
  if (!found) return fail(AppError::not_found(std::string(src)));
  return std::move(*found);
}

}  // namespace tessak
