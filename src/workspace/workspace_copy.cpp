#include "workspace/workspace_copy.hpp"

#include "common/files.hpp"
#include "common/rooted_files.hpp"
#include "workspace/database.hpp"
#include "workspace/workspace_open.hpp"

namespace tessak {
namespace {

// True when `outer` is a leading run of `inner`'s components.
bool lies_inside(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  auto a = outer.begin();
  auto b = inner.begin();
  for (; a != outer.end(); ++a, ++b) {
    if (b == inner.end() || *a != *b) return false;
  }
  return true;
}

// The destination may lie in a folder that others write, where a link can stand at any name the
// copy writes: each file is written beside its place and renamed over whatever is there, never
// through it, and each folder is opened without following a link (refused, naming it). The
// source is opened once, without following a link or waiting on it, and the mode and bytes copied
// are those of what was opened; its bytes are streamed, so that a file of any size is copied.
Status copy_file_into(int source_fd, const std::filesystem::path& source, int destination_fd, const std::string& name,
                      FlushBatch& batch) {
  const auto opened = TRY(open_file_in(source_fd, name, source / name));
  if (!opened) return {};
  return write_file_atomic_from(destination_fd, name, opened->fd.get(), permission_bits(opened->info.st_mode), &batch);
}

Status copy_folder_into(int source_fd, const std::filesystem::path& source, int destination_fd,
                        const std::filesystem::path& destination, FlushBatch& batch) {
  for (const auto& entry : TRY(list_open_folder(source_fd))) {
    if (entry.type == RootedEntryType::Folder) {
      const auto inner = TRY(open_sub_folder(source_fd, entry.name));
      if (!inner) continue;
      const auto made = TRY(make_folders_in(destination_fd, destination, entry.name, &batch));
      TRY_STATUS(copy_folder_into(inner->get(), source / entry.name, made.get(), destination / entry.name, batch));
    } else if (entry.type == RootedEntryType::File) {
      TRY_STATUS(copy_file_into(source_fd, source, destination_fd, entry.name, batch));
    }
  }
  return {};
}

}  // namespace

Status copy_dir_recursive(const std::filesystem::path& source, const std::filesystem::path& destination) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(source, ec);
  if (ec || status.type() == std::filesystem::file_type::not_found) return {};
  std::filesystem::create_directories(destination, ec);
  if (ec) return fail(app_error_from_io(ec));
  const auto source_fd = TRY(open_root_folder(source));
  const auto destination_fd = TRY(open_root_folder(destination));
  FlushBatch batch;
  auto copied = copy_folder_into(source_fd.get(), source, destination_fd.get(), destination, batch);
  // What was copied stays, and reaches the disk, when a later file fails.
  auto flushed = batch.flush();
  TRY_STATUS(copied);
  return flushed;
}

Result<WorkspaceInfo> copy_current_workspace(std::string_view name, std::string_view root_path,
                                             const std::optional<std::string>& notes_override,
                                             Guarded<sqlite::Connection>& db, const MakeCurrent& make_current) {
  const auto current = TRY(current_workspace(notes_override));
  auto created = TRY(create_folder_workspace(name, root_path));
  {
    auto current_db = db.lock();
    TRY_STATUS(vacuum_into(*current_db, created.database_path));
  }
  std::error_code ec;
  const auto source = std::filesystem::canonical(current.notes_path, ec);
  if (!ec) {
    const auto destination = std::filesystem::canonical(created.notes_path, ec);
    if (ec) return fail(app_error_from_io(ec));
    if (source != destination) {
      if (lies_inside(destination, source)) {
        return fail(AppError::other("workspace notes folder cannot be inside the current notes vault"));
      }
      TRY_STATUS(copy_dir_recursive(source, destination));
    }
  }
  return make_current(std::move(created));
}

}  // namespace tessak
