#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace tessak::testing {

// Writes a fixture file whole, making its folders first.
inline void write_text_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace tessak::testing
