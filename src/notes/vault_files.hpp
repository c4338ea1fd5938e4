#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "common/error.hpp"

namespace tessak {

// Writes a vault file whole, through a temporary file in the same folder and a rename, so that
// a crash never leaves half a note. The folder must exist already (Io otherwise); writing
// never creates folders of the vault as a side effect.
Status write_vault_file(const std::filesystem::path& path, std::string_view content,
                        std::optional<mode_t> mode = std::nullopt);

// A modification time as RFC 3339 UTC text, from metadata read without following links; none
// when the metadata cannot be read.
std::string modification_time_text(const struct stat& info);
std::optional<std::string> modification_time_text(const std::filesystem::path& path);

// The Markdown notes inside a folder at any depth, as paths relative to it ("/" between
// components), sorted: hidden names are skipped and symbolic links are not followed, as the
// snapshot's note walk would see them from inside the vault.
std::vector<std::string> notes_inside_folder(const std::filesystem::path& folder);

}  // namespace tessak
