/*
 * Caches open folder descriptors for a pull: the notebook folder, its log folders by name, and
 * folders below one notes folder by relative path. log_folder and notes_folder create missing
 * folders through the batch, while existing_log_folder only opens what is already there. Both
 * log-folder paths share the notebook descriptor once it is open, and clear drops every kept
 * descriptor.
 */
#include "notebook/pull_folders.hpp"

#include <utility>

#include "common/rooted_files.hpp"
#include "notebook/notebook_paths.hpp"

namespace tessak {

namespace fs = std::filesystem;

PullFolders::PullFolders(RootFolder workspace_root) : workspace_root_(std::move(workspace_root)) {}

Result<int> PullFolders::notebook_folder(FlushBatch* batch) {
  if (!notebook_) {
    notebook_ = TRY(make_folders_in(workspace_root_.fd(), workspace_root_.path(), notebook_relative_dir(), batch));
  }
  return notebook_.get();
}

fs::path PullFolders::log_folder_path(const std::string& name) const {
  return notebook_dir(workspace_root_.path()) / name;
}

Result<int> PullFolders::log_folder(const std::string& name, FlushBatch& batch) {
  // A kept folder is returned without touching the disk or the batch.
  if (const auto kept = log_folders_.find(name); kept != log_folders_.end()) return kept->second.get();
  const int notebook = TRY(notebook_folder(&batch));
  auto folder = TRY(make_folders_in(notebook, notebook_dir(workspace_root_.path()), name, &batch));
  return log_folders_.emplace(name, std::move(folder)).first->second.get();
}

Result<std::optional<int>> PullFolders::existing_log_folder(const std::string& name) {
  if (const auto kept = log_folders_.find(name); kept != log_folders_.end()) return std::optional(kept->second.get());
  if (!notebook_) {
    UniqueFd folder;
    // Walks the notebook's relative path one part at a time from the workspace descriptor; a
    // missing part ends with none and leaves notebook_ unset, so a later call walks again.
    for (const auto& part : notebook_relative_dir()) {
      auto next = TRY(open_sub_folder(folder ? folder.get() : workspace_root_.fd(), part.native()));
      if (!next) return std::optional<int>{};
      folder = std::move(*next);
    }
    notebook_ = std::move(folder);
  }
  auto folder = TRY(open_sub_folder(notebook_.get(), name));
  if (!folder) return std::optional<int>{};
  return std::optional(log_folders_.emplace(name, std::move(*folder)).first->second.get());
}

std::optional<int> PullFolders::notes_folder(const RootFolder& notes, const fs::path& relative, FlushBatch& batch) {
  // Kept while the same open folder is given: a copy of it is held, so its descriptor stays the
  // one folder's.
  if (!notes_ || notes_->fd() != notes.fd()) {
    // Another notes folder makes every kept descriptor stale, since their relative paths lay below
    // the old one.
    notes_folders_.clear();
    notes_ = notes;
  }
  if (const auto kept = notes_folders_.find(relative); kept != notes_folders_.end()) return kept->second.get();
  auto folder = make_folders_in(notes.fd(), notes.path(), relative, &batch);
  // The error itself is dropped: none sends the caller down its careful path.
  if (!folder) return std::nullopt;
  return notes_folders_.emplace(relative, std::move(*folder)).first->second.get();
}

void PullFolders::clear() {
  log_folders_.clear();
  notebook_.reset();
  notes_folders_.clear();
  notes_.reset();
}

}  // namespace tessak
