#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "common/guarded.hpp"
#include "common/json/record.hpp"
#include "common/root_folder.hpp"
#include "common/sqlite/connection.hpp"
#include "workspace/workspace_info.hpp"

namespace tessak {

struct BackupFile {
  std::string path;  // relative to the workspace root, "/" separators
  std::string data;  // base64 of the file's bytes
};

template <>
struct json::Describe<BackupFile> {
  static constexpr auto record = json::describe_record<BackupFile>(
      "BackupFile", json::required("path", &BackupFile::path), json::required("data", &BackupFile::data));
};

// True when the entry stays out of a backup: other backups, the live database and its
// sidecars, temporary files of interrupted writes, caches, locks, exports and this device's
// secret files.
bool backup_excludes(const std::filesystem::path& path, std::string_view relative);

// Appends every file of the workspace folder held open that the backup keeps, in listing order,
// each folder reached from the one above it. Symbolic links are neither followed nor kept, but
// for the workspace's `notes` folder, which is opened as every command opens it: a link of the
// user's own there is followed (the notes lie elsewhere), one that another user put there fails,
// naming it. A folder listed that cannot be opened by the time the walk reaches it fails, naming
// it: a backup never goes without a folder it must hold.
Status collect_backup_files(const RootFolder& root, std::vector<BackupFile>& files);

// Where a backed-up file is restored: inside the root, or Other "invalid backup path {}".
Result<std::filesystem::path> restore_target_path(const std::filesystem::path& root, std::string_view path);

// Gives a restored folder its own identity: new id, no devices, grants or approvals, and a
// fresh first key epoch for this installation.
Status reset_restored_workspace(const RootFolder& root);

// `db` is the current workspace's database, copied into the backup.
Status export_backup(std::string_view destination, std::string_view password,
                     const std::optional<std::string>& notes_override, Guarded<sqlite::Connection>& db);
// The restore folder is opened once (made when missing) and every file is written below it. The
// restored workspace is made current.
Result<WorkspaceInfo> import_backup(std::string_view backup_path, std::string_view root_path, std::string_view password,
                                    const MakeCurrent& make_current);

}  // namespace tessak
