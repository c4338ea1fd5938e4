#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/root_folder.hpp"

namespace tessak {

// The image a note references (usually "attachments/…", relative to the notes folder; "%20" stands
// for a space) as a data URL for display. A reference that names no file is looked up by its final
// name anywhere in the notes folder. Only files inside the notes folder are read ("image is outside
// the notes vault").
Result<std::string> asset_data_url(const RootFolder& notes_root, std::string_view src);

}  // namespace tessak
