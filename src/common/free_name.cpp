/*
 * Builds the Io error for a folder where every numbered candidate name was taken.
 */
#include "common/free_name.hpp"

#include "common/utf8.hpp"

namespace tessak {

AppError no_free_name(const std::filesystem::path& folder) {
  return AppError::io("no free name left in the folder " + path_text(folder));
}

}  // namespace tessak
