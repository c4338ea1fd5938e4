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

// Every entry under `folder` and the folder itself, links not followed: its type, mode and owner,
// a file's bytes (as they are when short text, so that a failure shows what was written there;
// else their size and a hash) and a link's target. What shows that nothing was written, made,
// removed, renamed or widened there.
inline std::map<std::string, std::string> tree_with_modes(const std::filesystem::path& folder) {
  std::map<std::string, std::string> out;
  const auto add = [&](const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return;
    auto shown = fmt::format("type {:o} mode {:o} owner {}", info.st_mode & S_IFMT, info.st_mode & 07777, info.st_uid);
    if (S_ISREG(info.st_mode)) {
      const auto bytes = read_file_text(path, kMaxDocumentFileBytes).value_or("<unreadable>");
      shown += bytes.size() <= 200 && bytes.find('\0') == std::string::npos
                   ? ": " + bytes
                   : fmt::format(", {} bytes hashed {:x}", bytes.size(), std::hash<std::string>{}(bytes));
    } else if (S_ISLNK(info.st_mode)) {
      shown += " -> " + std::filesystem::read_symlink(path).string();
    }
    out[path.lexically_relative(folder).string()] = shown;
  };
  add(folder);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) add(entry.path());
  return out;
}

}  // namespace tessak::testing
