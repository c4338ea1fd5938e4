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

// The same, for the entry `name` of the open folder `dir_fd`: the temporary file and the
// rename stay inside that folder whatever its path has become meanwhile.
Status write_file_atomic_at(int dir_fd, std::string_view name, std::string_view content,
                            std::optional<mode_t> mode = std::nullopt);

// Whether `name` is the temporary file of an atomic write: "." + the target's name + ".tmp-"
// and 8 lower-case hex digits.
bool is_atomic_write_temp_name(std::string_view name);

}  // namespace tessak
