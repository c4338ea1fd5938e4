#pragma once

#include <filesystem>

#include "common/root_folder.hpp"

namespace tessak::testing {

// A folder of the test's own, made when missing and held open as a command holds the folder it
// works in.
inline RootFolder held_folder(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  return open_root_as_given(folder).value();
}

}  // namespace tessak::testing
