/*
 * Turns a path resolved already into its path relative to the notes root and records the change
 * under it, passing on the first failure of either step.
 */
#include "notes/resolved_changes.hpp"

#include <utility>

namespace tessak {

Status record_resolved_change(const NotebookContext& notebook, const RootFolder& notes_root,
                              const std::filesystem::path& resolved, NotebookChangeKind kind,
                              std::optional<std::string_view> content) {
  auto relative = TRY(notes_relative_path_of_resolved(notes_root.path(), resolved));
  TRY(record_notebook_relative_change(notebook, std::move(relative), kind, content));
  return {};
}

}  // namespace tessak
