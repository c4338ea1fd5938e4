#pragma once

#include <filesystem>
#include <fstream>
#include <string_view>

namespace tessak::testing {

// Writes `text` to `root / relative`, creating its folders; answers the file's path.
inline std::filesystem::path write_fixture(const std::filesystem::path& root, const std::filesystem::path& relative,
                                           std::string_view text) {
  const auto target = root / relative;
  std::filesystem::create_directories(target.parent_path());
  std::ofstream(target, std::ios::binary) << text;
  return target;
}

}  // namespace tessak::testing
