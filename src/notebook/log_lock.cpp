#include "notebook/log_lock.hpp"

#include "common/file_lock.hpp"
#include "notebook/log_note.hpp"

namespace tessak {

LogLock::LogLock(const std::filesystem::path& workspace_root) {
  auto path = log_note_path(workspace_root);
  if (!path) return;
  if (auto file = hold_file_lock(path->replace_extension(".lock"))) file_ = std::move(*file);
}

}  // namespace tessak
