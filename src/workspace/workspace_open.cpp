#include "workspace/workspace_open.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

#include "common/app_data_dir.hpp"
#include "common/files.hpp"
#include "common/rooted_files.hpp"
#include "common/paths.hpp"
#include "common/planted_links.hpp"
#include "common/time.hpp"
#include "common/utf8.hpp"
#include "workspace/notes_root.hpp"
#include "workspace/database.hpp"
#include "workspace/file_updates.hpp"
#include "workspace/key_grant.hpp"
#include "workspace/local_device.hpp"
#include "workspace/manifest_update.hpp"
#include "workspace/registry.hpp"
#include "workspace/team.hpp"

namespace tessak {
namespace {

constexpr std::string_view kAppDataKind = "local_app_data";

constexpr std::string_view kGitignore =
    "# Tessak local caches\n"
    ".tessak/cache/\n"
    ".tessak/tmp/\n"
    "\n"
    "# Volatile SQLite sidecars (the WAL/SHM files are machine-local, never share them)\n"
    "*.sqlite-wal\n"
    "*.sqlite-shm\n"
    "*.db-wal\n"
    "*.db-shm\n"
    "\n"
    "# Local-only device state (per-machine identity, must not be committed)\n"
    ".tessak/devices/local-*\n"
    ".tessak/notebook/local-device-id\n"
    ".tessak/locks/\n"
    "\n"
    "# Optional exports and backups\n"
    "exports/\n"
    "*.tessakbackup\n";

bool status_readable(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  return !ec && status.type() != std::filesystem::file_type::not_found;
}

WorkspaceManifest default_app_data_manifest() {
  WorkspaceManifest manifest;
  manifest.format = "tessak.workspace.v1";
  manifest.id = "local-default";
  manifest.name = "Personal";
  manifest.storage = {std::string(kAppDataKind), "Tessak Desktop"};
  manifest.crypto = {"local_master_password", true, std::nullopt, {}};
  manifest.team = default_team();
  return manifest;
}

// This installation's device, made when it has none, after the temporary files that writes cut
// short left at the root (young ones may be a write in progress) are gone.
Result<LocalDevice> local_device_for_opening(const RootFolder& root, const std::string& now) {
  remove_stale_write_temps_below(root, {});
  return load_or_create_device(root, device_label(), now);
}

// The creator's entry in the roster, const or not as the manifest is.
template <class Manifest>
auto* creator_of(Manifest& manifest) {
  const auto found = std::find_if(manifest.team.members.begin(), manifest.team.members.end(),
                                  [&](const WorkspaceMember& member) { return member.id == manifest.team.created_by; });
  return found == manifest.team.members.end() ? nullptr : &*found;
}

// Whether an opening has anything to bring into place (see bring_into_place).
bool needs_preparation(const WorkspaceManifest& manifest) {
  const auto* creator = creator_of(manifest);
  return (creator && !creator->device_id) || manifest.crypto.epochs.empty();
}

// The creator bound to this device when it is bound to none, and key epoch 1 with its
// self-grant when the workspace has no epoch; answers whether the manifest changed.
Result<bool> bring_into_place(const RootFolder& root, WorkspaceManifest& manifest, const LocalDevice& device,
                              const std::string& now) {
  bool changed = false;
  auto* creator = creator_of(manifest);
  if (creator && !creator->device_id) {
    creator->device_id = device.identity.device_id;
    creator->signing_public_key = device.identity.signing_public_key;
    changed = true;
  }
  if (manifest.crypto.epochs.empty()) {
    const std::string role(role_json_name(creator ? creator->role : WorkspaceRole::Owner));
    auto first = new_key_epoch(1, manifest.team.created_by, now, "workspace_created");
    const auto grant = TRY(issue_key_grant(manifest.id, 1, first.workspace_key, manifest.team.created_by,
                                           device.identity, role, device.keys.signing, now));
    TRY_STATUS(write_key_grant(root, grant));
    manifest.crypto.current_epoch = 1;
    manifest.crypto.epochs = {std::move(first.epoch)};
    changed = true;
  }
  return changed;
}

// Loads the manifest (or makes it) and prepares it. The manifest is written only when the
// opening changes it, and then as an edit of the file as it is by then: an opening that wrote
// back what it had read would undo what another installation sharing the folder wrote since.
Result<OpenedWorkspace> open_prepared(const RootFolder& root, const MissingManifest& missing) {
  const auto lock = lock_workspace_files();
  auto manifest = TRY(load_manifest(root));
  const std::string now = now_rfc3339();
  const LocalDevice device = TRY(local_device_for_opening(root, now));
  if (!manifest || needs_preparation(*manifest)) {
    const auto prepare = [&](WorkspaceManifest& fresh) { return bring_into_place(root, fresh, device, now); };
    manifest = TRY(update_manifest(root, prepare, missing, WithoutLock::GoOn));
  }
  return OpenedWorkspace{std::move(*manifest), manifest_path(root.path()), device.identity.device_id};
}

// Whether the folder held open is the application-data folder, however either is named.
Result<bool> is_app_data_folder(const RootFolder& root) {
  const auto data = TRY(app_data_dir());
  struct stat held {};
  struct stat named {};
  if (::fstat(root.fd(), &held) != 0) return fail(app_error_from_errno(errno));
  if (::stat(data.c_str(), &named) != 0) return fail(app_error_from_errno(errno));
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// The workspace in the folder held open, opened.
Result<WorkspaceContext> context_of(RootFolder folder) {
  auto opened = TRY(open_workspace(folder));
  return WorkspaceContext{std::move(folder), std::move(opened.manifest), std::move(opened.manifest_path),
                          std::move(opened.local_device_id)};
}

// Refuses a path typed for a workspace that names no folder to make: one without a folder above
// it, or one whose last part is "." or "..". A trailing separator leaves an empty last component;
// the folder is then the parent's last component.
Status check_new_workspace_path(const std::filesystem::path& path) {
  const auto parent = path.parent_path();
  if (parent.empty()) return fail(AppError::other("invalid workspace path"));
  std::filesystem::path base = parent;
  std::filesystem::path last = path.filename();
  if (last.empty()) {
    last = parent.filename();
    base = parent.parent_path();
    if (base.empty()) return fail(AppError::other("invalid workspace path"));
  }
  if (last.empty() || last == ".." || last == ".") return fail(AppError::other("invalid workspace path"));
  return {};
}

}  // namespace

Result<std::filesystem::path> active_workspace_root() {
  auto root = active_root(TRY(load_registry()));
  if (!root) return fail(AppError::not_found("workspace"));
  return std::move(*root);
}

Result<RootFolder> workspace_folder_named(const std::filesystem::path& root) {
  return open_folder_following_own_links(root, MissingFolder::Make);
}

std::optional<WorkspaceContext> workspace_in_reach(const std::filesystem::path& root) {
  auto folder = open_folder_following_own_links(root, MissingFolder::Refuse);
  if (!folder) return std::nullopt;
  auto context = context_of(std::move(*folder));
  if (!context) return std::nullopt;
  return std::move(*context);
}

Result<WorkspaceContext> open_workspace_context(const std::filesystem::path& root) {
  return context_of(TRY(workspace_folder_named(root)));
}


Result<OpenedWorkspace> open_workspace(const RootFolder& root) {
  if (TRY(is_app_data_folder(root))) return open_app_data_workspace(root);
  return open_folder_workspace(root);
}

Result<OpenedWorkspace> open_folder_workspace(const RootFolder& root) {
  return open_prepared(root, [] { return new_manifest("Workspace"); });
}

Result<OpenedWorkspace> open_app_data_workspace(const RootFolder& root) {
  return open_prepared(root, default_app_data_manifest);
}

Result<OpenedWorkspace> prepare_workspace(const RootFolder& root, WorkspaceManifest manifest, ManifestOnDisk on_disk) {
  const auto lock = lock_workspace_files();
  const std::string now = now_rfc3339();
  const LocalDevice device = TRY(local_device_for_opening(root, now));
  bool missing = false;
  const auto replace = [&](WorkspaceManifest& current) -> Result<bool> {
    if (on_disk == ManifestOnDisk::Refuse && !std::exchange(missing, false)) {
      return fail(AppError::other("workspace manifest already exists in this folder"));
    }
    current = manifest;
    TRY(bring_into_place(root, current, device, now));
    return true;
  };
  const auto none_on_disk = [&] {
    missing = true;
    return manifest;
  };
  auto prepared = TRY(update_manifest(root, replace, none_on_disk));
  return OpenedWorkspace{std::move(prepared), manifest_path(root.path()), device.identity.device_id};
}

void remove_stale_notebook_write_temps(const RootFolder& workspace_root) {
  const std::filesystem::path notebook = std::filesystem::path(".tessak") / "notebook";
  remove_stale_write_temps_below(workspace_root, notebook);
  for (const char* folder : {"changes", "objects", "heads", "index", "sync"}) {
    remove_stale_write_temps_below(workspace_root, notebook / folder);
  }
}

Result<RootFolder> open_workspace_root(std::string_view text) {
  const std::filesystem::path path{std::string(text)};
  // Only the form of a path that names nothing yet is looked at; the walk then makes it.
  if (!status_readable(path)) TRY_STATUS(check_new_workspace_path(path));
  return workspace_folder_named(path);
}

Result<WorkspaceInfo> open_workspace_at(std::string_view text) { return open_workspace_in(TRY(open_workspace_root(text))); }

Result<WorkspaceInfo> open_workspace_in(const RootFolder& root) {
  const auto opened = TRY(open_workspace(root));
  return describe_workspace(root, opened.manifest, opened.manifest_path, std::nullopt);
}

Result<WorkspaceInfo> describe_workspace(const RootFolder& root, const WorkspaceManifest& manifest,
                                         const std::filesystem::path& manifest_path,
                                         const std::optional<std::string>& notes_override) {
  const std::string& kind = manifest.storage.kind;
  TRY(database_location(root, kind));
  if (kind != kAppDataKind) TRY_STATUS(create_folders_below(root, ".tessak"));
  auto notes = TRY(workspace_notes_dir(root, kind, notes_override)).path();

  WorkspaceInfo info;
  info.id = manifest.id;
  info.name = manifest.name;
  info.storage_kind = kind;
  info.status_label = kind == kAppDataKind ? "Stored on this device" : "Stored in your folder";
  info.root_path = root.path();
  info.manifest_path = manifest_path;
  info.database_path = database_path(root.path(), kind);
  info.notes_path = std::move(notes);
  info.secrets_encrypted = manifest.crypto.secrets_encrypted;
  // The device fields are informative: a device that cannot be loaded leaves them empty.
  if (auto device = load_or_create_device(root, device_label(), now_rfc3339())) {
    info.device_id = device->identity.device_id;
    info.device_fingerprint = device_fingerprint(device->identity.signing_public_key).value_or("");
  }
  const WorkspaceMember* member = current_member(manifest, info.device_id);
  info.current_user_role = local_role(manifest, info.device_id);
  info.current_user_member_id = member ? member->id : manifest.team.created_by;
  info.current_user_display_name = member ? member->display_name : "Local admin";
  info.can_manage_members = role_may_manage_members(info.current_user_role);
  info.current_key_epoch = manifest.crypto.current_epoch;
  info.folder = root;
  return info;
}

Result<RootFolder> workspace_notes_dir(const RootFolder& root, std::string_view storage_kind,
                                       const std::optional<std::string>& notes_override) {
  if (notes_override && !is_blank(*notes_override)) return resolve_notes_root(notes_override);
  if (storage_kind == kAppDataKind) return resolve_notes_root(std::nullopt);
  // Whoever writes into a shared workspace folder could put here a link to a folder of the user's
  // elsewhere, which every note read and write, and the runbooks' memory, would then reach.
  return open_folder_following_own_links(root, "notes");
}

Result<RootFolder> workspace_notes_dir(const std::filesystem::path& root, std::string_view storage_kind,
                                       const std::optional<std::string>& notes_override) {
  return workspace_notes_dir(TRY(workspace_folder_named(root)), storage_kind, notes_override);
}

Result<WorkspaceInfo> current_workspace(const std::optional<std::string>& notes_override) {
  const auto root = TRY(workspace_folder_named(TRY(active_workspace_root())));
  const auto opened = TRY(open_workspace(root));
  auto info = TRY(describe_workspace(root, opened.manifest, opened.manifest_path, notes_override));
  TRY_STATUS(register_workspace(info));
  return info;
}

Result<WorkspaceInfo> create_folder_workspace(std::string_view name, std::string_view root_path) {
  const auto root = TRY(open_workspace_root(root_path));
  for (const char* folder : {"data", "notes"}) TRY(open_folder_following_own_links(root, folder));
  TRY_STATUS(create_folders_below(root, ".tessak"));
  TRY_STATUS(write_gitignore(root));

  const auto lock = lock_workspace_files();
  if (TRY(load_manifest(root))) return fail(AppError::other("workspace manifest already exists in this folder"));
  const std::string_view trimmed = trim_unicode_white_space(name);
  const auto opened = TRY(prepare_workspace(root, new_manifest(trimmed.empty() ? "Workspace" : std::string(trimmed)),
                                            ManifestOnDisk::Refuse));
  return describe_workspace(root, opened.manifest, opened.manifest_path, std::nullopt);
}

Status write_gitignore(const RootFolder& root) {
  // Whatever is there already, a link included, is the user's.
  const auto existing = status_below(root, ".gitignore");
  if (existing && *existing) return {};
  return write_file_below(root, ".gitignore", kGitignore);
}

Status register_workspace(const WorkspaceInfo& info) {
  const auto lock = lock_workspace_files();
  auto registry = TRY(load_registry());
  std::erase_if(registry.workspaces, [&](const WorkspaceRegistryEntry& entry) { return entry.id == info.id; });
  registry.workspaces.push_back({info.id, info.name, path_text(info.root_path)});
  registry.active_workspace_id = info.id;
  return save_registry(registry);
}

}  // namespace tessak
