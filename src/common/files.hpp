#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "common/error.hpp"

namespace tessak {

Result<std::string> read_file_text(const std::filesystem::path& path);

// Replaces the file's content so that no reader ever sees it half written: the text goes to a
// temporary file in the same folder, is flushed to disk and renamed over the target. Missing
// parent folders are created first. `mode` applies to a new file (an existing one keeps its
// mode unless `mode` is given).
Status write_file_atomic(const std::filesystem::path& path, std::string_view content,
                         std::optional<mode_t> mode = std::nullopt);

}  // namespace tessak
