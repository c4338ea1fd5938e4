/*
 * Owns the process's single recursive mutex, created on first use.
 */
#include "workspace/file_updates.hpp"

namespace tessak {

std::unique_lock<std::recursive_mutex> lock_workspace_files() {
  static std::recursive_mutex mutex;
  return std::unique_lock(mutex);
}

}  // namespace tessak
