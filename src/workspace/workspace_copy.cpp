#include "workspace/workspace_copy.hpp"

#include "common/files.hpp"
#include "common/rooted_files.hpp"
#include "workspace/database.hpp"
#include "workspace/listed_folder.hpp"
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
      const auto inner = TRY(open_listed_folder(source_fd, entry.name, source / entry.name));
      const auto made = TRY(make_folders_in(destination_fd, destination, entry.name, &batch));
      TRY_STATUS(copy_folder_into(inner.get(), source / entry.name, made.get(), destination / entry.name, batch));
    } else if (entry.type == RootedEntryType::File) {
      TRY_STATUS(copy_file_into(source_fd, source, destination_fd, entry.name, batch));
    }
  }
  return {};
}

}  // namespace

Status copy_folder(const RootFolder& source, const RootFolder& destination) {
  FlushBatch batch;
  auto copied = copy_folder_into(source.fd(), source.path(), destination.fd(), destination.path(), batch);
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
  const auto created_folder = TRY(held_folder(created));
  {
    const auto database = TRY(database_location(created_folder, created.storage_kind));
    auto current_db = db.lock();
    TRY_STATUS(vacuum_into(*current_db, database));
  }
  // Each notes folder is opened once, and the copy goes from the one to the other through them.
  const auto source = TRY(workspace_notes_dir(TRY(held_folder(current)), current.storage_kind, notes_override));
  const auto destination = TRY(workspace_notes_dir(created_folder, created.storage_kind, std::nullopt));
  if (source.path() != destination.path()) {
    if (lies_inside(destination.path(), source.path())) {
      return fail(AppError::other("workspace notes folder cannot be inside the current notes vault"));
    }
    TRY_STATUS(copy_folder(source, destination));
  }
  return make_current(std::move(created));
}

}  // namespace tessak
