#include "workspace/workspace_copy.hpp"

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

}  // namespace

Status copy_dir_recursive(const std::filesystem::path& source, const std::filesystem::path& destination) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(source, ec);
  if (ec || status.type() == std::filesystem::file_type::not_found) return {};
  std::filesystem::create_directories(destination, ec);
  if (ec) return fail(app_error_from_io(ec));
  std::filesystem::directory_iterator it(source, ec);
  if (ec) return fail(app_error_from_io(ec));
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return fail(app_error_from_io(ec));
    const auto type = it->symlink_status(ec).type();
    if (ec) return fail(app_error_from_io(ec));
    const auto target = destination / it->path().filename();
    if (type == std::filesystem::file_type::directory) {
      TRY_STATUS(copy_dir_recursive(it->path(), target));
    } else if (type == std::filesystem::file_type::regular) {
      std::filesystem::copy_file(it->path(), target, std::filesystem::copy_options::overwrite_existing, ec);
      if (ec) return fail(app_error_from_io(ec));
    }
  }
  if (ec) return fail(app_error_from_io(ec));
  return {};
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
