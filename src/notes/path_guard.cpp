#include "notes/path_guard.hpp"

namespace tessak {
namespace {

Result<std::filesystem::path> guard(const std::filesystem::path& notes_root, std::string_view path,
                                    std::string_view outside_text) {
  const auto resolved = TRY(resolve_real_path(std::filesystem::path(path)));
  if (!resolved) return fail(AppError::other("invalid path"));
  if (!path_is_within(*resolved, notes_root)) return fail(AppError::other(std::string(outside_text)));
  return *resolved;
}

}  // namespace

Result<std::filesystem::path> guard_notes_path(const std::filesystem::path& notes_root, std::string_view path) {
  return guard(notes_root, path, "path is outside the notes vault");
}

Result<std::filesystem::path> guard_runbook_path(const std::filesystem::path& notes_root, std::string_view path) {
  return guard(notes_root, path, "path is outside the vault");
}

}  // namespace tessak
