#include "notes/asset_data_url.hpp"

#include <sys/stat.h>

#include <array>
#include <utility>

#include "common/ascii.hpp"
#include "common/encoding/base64.hpp"
#include "common/files.hpp"
#include "common/path_parts.hpp"
#include "common/utf8.hpp"
#include "notes/path_guard.hpp"
#include "notes/notes_folder_walk.hpp"

namespace tessak {
namespace {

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

}  // namespace

Result<std::string> asset_data_url(const std::filesystem::path& notes_root, std::string_view src) {
  const std::string decoded = decode_spaces(src);
  auto file = notes_root / decoded;
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) {
    const auto name = final_name(std::filesystem::path(decoded));
    auto found = name && is_valid_utf8(*name) ? find_file_by_name(notes_root, *name) : std::nullopt;
    if (!found) return fail(AppError::not_found(std::string(src)));
    file = std::move(*found);
  }
  std::error_code ec;
  const auto canonical = std::filesystem::canonical(file, ec);
  if (ec) return fail(app_error_from_io(ec));
  if (!path_is_within(canonical, notes_root)) return fail(AppError::other("image is outside the notes vault"));
  const std::string bytes = TRY(read_file_text(canonical, kMaxDocumentFileBytes));
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  return "data:" + std::string(mime_type(canonical)) + ";base64," + encode_base64({data, bytes.size()});
}

}  // namespace tessak
