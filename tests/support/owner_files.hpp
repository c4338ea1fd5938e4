#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include <fmt/format.h>

#include "common/files.hpp"

namespace tessak::testing {

// The files under `folder` (links not followed), each with its mode, size and a hash of its
// bytes: what a test expects to find unchanged in the owner's files outside a folder that others
// may write.
inline std::map<std::string, std::string> files_with_modes(const std::filesystem::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    const auto bytes = read_file_text(entry.path(), kMaxDocumentFileBytes).value();
    out[entry.path().lexically_relative(folder).string()] =
        fmt::format("mode {:o}, {} bytes hashed {:x}", info.st_mode & 07777, bytes.size(), std::hash<std::string>{}(bytes));
  }
  return out;
}

}  // namespace tessak::testing
