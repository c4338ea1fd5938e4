#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace tessak::testing {

// The names of a folder's entries, sorted: what a test compares after writes that may leave
// temporary files behind.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::ranges::sort(names);
  return names;
}

}  // namespace tessak::testing
