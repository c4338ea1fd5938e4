#pragma once

#include <filesystem>
#include <optional>

#include "common/error.hpp"
#include "common/record_files.hpp"
#include "common/root_folder.hpp"
#include "common/rooted_files.hpp"

namespace tessak {

// A record file below a workspace folder held open, reached without following a link: none when
// missing, otherwise its UTF-8 text read as the record.
template <class T>
Result<std::optional<T>> read_workspace_record(const RootFolder& root, const std::filesystem::path& relative) {
  const auto text = TRY(read_file_below(root, relative));
  if (!text) return std::optional<T>{};
  return std::optional<T>(TRY(read_record_text<T>(*text)));
}

// Writes a record file below a workspace folder held open, pretty, atomically, never through a link.
inline Status write_workspace_record(const RootFolder& root, const std::filesystem::path& relative,
                                     const json::Json& record) {
  return write_file_below(root, relative, json::to_pretty(record));
}

}  // namespace tessak
