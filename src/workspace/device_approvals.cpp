#include "workspace/device_approvals.hpp"

#include <algorithm>

#include "common/time.hpp"
#include "common/utf8.hpp"
#include "common/uuid.hpp"
#include "workspace/file_updates.hpp"
#include "workspace/key_grant.hpp"
#include "workspace/local_device.hpp"
#include "workspace/manifest_update.hpp"
#include "workspace/team.hpp"
#include "workspace/workspace_records.hpp"

namespace tessak {
namespace {

constexpr std::string_view kApprovalFormat = "tessak.device-approval.v1";

AppError approval_not_found(std::string_view id) { return AppError::not_found("device approval " + std::string(id)); }

DeviceIdentity identity_of(const std::string& device_id, const std::string& label, const std::string& signing,
                           const std::string& encryption, const std::string& created_at) {
  return {"tessak.device.v1", device_id, label, signing, encryption, created_at};
}

}  // namespace

std::filesystem::path device_approvals_relative_dir() {
  return std::filesystem::path(".tessak") / "team" / "device-approvals";
}

std::filesystem::path device_approvals_dir(const std::filesystem::path& root) {
  return root / device_approvals_relative_dir();
}

Result<DeviceApprovalRequest> load_device_approval(const RootFolder& root, std::string_view request_id) {
  // Only a plain file name of the folder can be a request.
  if (!is_member_id(request_id)) return fail(approval_not_found(request_id));
  auto request = TRY(read_workspace_record<DeviceApprovalRequest>(
      root, device_approvals_relative_dir() / (std::string(request_id) + ".json")));
  if (!request || !is_member_id(request->id)) return fail(approval_not_found(request_id));
  return std::move(*request);
}

Status write_device_approval(const RootFolder& root, const DeviceApprovalRequest& request) {
  if (!is_member_id(request.id)) return fail(approval_not_found(request.id));
  return write_workspace_record(root, device_approvals_relative_dir() / (request.id + ".json"), json::write(request));
}

Result<std::vector<DeviceApprovalRequest>> list_device_approvals(const WorkspaceContext& context) {
  TRY_STATUS(require_member_manager(context));
  // Listed and read through one opening of the folder.
  const auto folder = TRY(open_folder_below(context.root, device_approvals_relative_dir()));
  if (!folder) return std::vector<DeviceApprovalRequest>{};
  const auto shown = context.root.path() / device_approvals_relative_dir();
  std::vector<DeviceApprovalRequest> pending;
  for (const auto& entry : TRY(list_open_folder(folder->get()))) {
    if (std::filesystem::path(entry.name).extension() != ".json") continue;
    const auto text = TRY(read_file_in(folder->get(), entry.name, shown / entry.name));
    if (!text) continue;
    auto request = TRY(read_record_text<DeviceApprovalRequest>(*text));
    if (request.status == "pending") pending.push_back(std::move(request));
  }
  std::stable_sort(pending.begin(), pending.end(), [](const auto& a, const auto& b) { return a.requested_at < b.requested_at; });
  return pending;
}

Result<DeviceApprovalRequest> request_device_approval(const WorkspaceContext& context,
                                                      const NewDeviceApprovalRequest& request) {
  if (request.requested_role == WorkspaceRole::Owner) {
    return fail(AppError::other("owner role cannot be requested by a new device"));
  }
  const auto& members = context.manifest.team.members;
  if (std::none_of(members.begin(), members.end(), [&](const auto& m) { return m.id == request.member_id; })) {
    return fail(AppError::not_found("member " + request.member_id));
  }
  const std::string name(trim_unicode_white_space(request.device_name));
  if (name.empty() || name.size() > 120) return fail(AppError::other("device name must be 1-120 characters"));
  const std::string source(trim_unicode_white_space(request.invite_source));
  if (source.empty() || source.size() > 200) return fail(AppError::other("invite source must be 1-200 characters"));
  TRY_STATUS(verify_device_identity(identity_of(request.device_id, name, request.signing_public_key,
                                                request.encryption_public_key, now_rfc3339())));
  const std::string fingerprint = TRY(device_fingerprint(request.signing_public_key));

  DeviceApprovalRequest record;
  record.format = std::string(kApprovalFormat);
  record.id = new_prefixed_id("approval_");
  record.member_id = request.member_id;
  record.device_id = request.device_id;
  record.device_name = name;
  record.fingerprint = fingerprint;
  record.signing_public_key = request.signing_public_key;
  record.encryption_public_key = request.encryption_public_key;
  record.requested_role = request.requested_role;
  record.invite_source = source;
  record.requested_at = now_rfc3339();
  record.status = "pending";
  TRY_STATUS(write_device_approval(context.root, record));
  return record;
}

namespace {

// Whether a request names the very device that a member is bound to: the same id and signing
// key as the binding, and the same keys as the identity on record. A request is a file anyone
// who can write into the folder may place; one with the bound device's id and signing key but
// another encryption key would have the current key sealed to whoever holds that other key.
bool names_the_very_device(const WorkspaceMember& member, const DeviceApprovalRequest& record,
                           const std::optional<DeviceIdentity>& on_record) {
  return member.device_id == record.device_id && member.signing_public_key == record.signing_public_key &&
         on_record && on_record->signing_public_key == record.signing_public_key &&
         on_record->encryption_public_key == record.encryption_public_key;
}

// A device already bound (to this member or another) keeps the identity on record: the request
// must carry exactly its keys.
Status check_bound_device(const WorkspaceMember& member,
                          const DeviceApprovalRequest& record, const std::optional<DeviceIdentity>& on_record) {
  if (member.device_id) {
    if (names_the_very_device(member, record, on_record)) return {};
    return fail(AppError::other("member already has a bound device; revoke it before approving another"));
  }
  const bool matches = on_record && on_record->signing_public_key == record.signing_public_key &&
                       on_record->encryption_public_key == record.encryption_public_key;
  if (matches) return {};
  return fail(AppError::crypto("the request does not match the identity on record of device " + record.device_id));
}

bool bound_to_any_member(const WorkspaceManifest& manifest, const std::string& device_id) {
  return std::any_of(manifest.team.members.begin(), manifest.team.members.end(),
                     [&](const WorkspaceMember& member) { return member.device_id == device_id; });
}

}  // namespace

Result<std::vector<DeviceApprovalRequest>> approve_device(const WorkspaceContext& workspace,
                                                          std::string_view request_id) {
  const auto& root = workspace.root;
  WorkspaceContext approved{workspace.root, {}, workspace.manifest_path, workspace.local_device_id};
  {
    // Everything is checked against the manifest as it is on disk under the lock, and the grant
    // is written there too: a rotation landing meanwhile would otherwise leave the new device
    // with a key of the past epoch.
    const auto lock = TRY(ManifestLock::hold(root));
    DeviceApprovalRequest record;
    const auto approve = [&](WorkspaceManifest& manifest) -> Result<bool> {
      TRY_STATUS(require_member_manager(manifest, workspace.local_device_id));
      record = TRY(load_device_approval(root, request_id));
      if (record.format != kApprovalFormat || record.status != "pending") {
        return fail(AppError::other("device request is not pending"));
      }
      const auto* local = current_member(manifest, workspace.local_device_id);
      const auto held = TRY(load_granted_workspace_key(root, local ? local->id : manifest.team.created_by));
      if (!manifest.crypto.current_epoch) return fail(AppError::other("workspace has no key epoch"));
      const std::uint32_t epoch = *manifest.crypto.current_epoch;
      TRY_STATUS(require_current_key(held, epoch, "approve devices"));
      const auto identity = identity_of(record.device_id, record.device_name, record.signing_public_key,
                                        record.encryption_public_key, record.requested_at);
      TRY_STATUS(verify_device_identity(identity));
      if (TRY(device_fingerprint(record.signing_public_key)) != record.fingerprint) {
        return fail(AppError::crypto("device fingerprint changed since the request"));
      }
      auto member = std::find_if(manifest.team.members.begin(), manifest.team.members.end(),
                                 [&](const WorkspaceMember& m) { return m.id == record.member_id; });
      if (member == manifest.team.members.end()) return fail(AppError::not_found("member " + record.member_id));
      if (member->role == WorkspaceRole::Owner) {
        return fail(AppError::other("the owner device cannot be replaced through approval"));
      }
      // The device bound to the member, asking again (a key rotation passed it over), is no
      // second device: it keeps its binding, its identity stays as it is on record, and its grant
      // is issued anew for the current epoch.
      const bool device_bound = bound_to_any_member(manifest, record.device_id);
      if (member->device_id || device_bound) {
        TRY_STATUS(check_bound_device(*member, record, TRY(read_device_identity(root, record.device_id))));
      }
      member->role = record.requested_role;
      member->device_id = record.device_id;
      member->signing_public_key = record.signing_public_key;
      member->status = "active";

      if (!device_bound) TRY_STATUS(import_device_identity(root, identity));
      const std::string now = now_rfc3339();
      const LocalDevice device = TRY(load_or_create_device(root, device_label(), now));
      const auto grant = TRY(issue_key_grant(manifest.id, epoch, held.key, record.member_id, identity,
                                             role_json_name(record.requested_role), device.keys.signing, now));
      TRY_STATUS(write_key_grant(root, grant));
      return true;
    };
    approved.manifest = TRY(lock.update(approve));
    record.status = "approved";
    TRY_STATUS(write_device_approval(root, record));
  }
  // Listed as the manifest now stands: the approval may have changed the local member's role.
  return list_device_approvals(approved);
}

Result<std::vector<DeviceApprovalRequest>> reject_device(const WorkspaceContext& workspace,
                                                         std::string_view request_id) {
  WorkspaceContext rejected{workspace.root, {}, workspace.manifest_path, workspace.local_device_id};
  {
    // Under the manifest's lock, like an approval: the role checked is the one on disk, and an
    // approval of the same request by another installation is settled before or after, never both.
    const auto lock = TRY(ManifestLock::hold(workspace.root));
    const auto check = [&](const WorkspaceManifest& manifest) -> Result<bool> {
      TRY_STATUS(require_member_manager(manifest, workspace.local_device_id));
      return false;
    };
    rejected.manifest = TRY(lock.update(check));
    auto record = TRY(load_device_approval(workspace.root, request_id));
    if (record.status != "pending") return fail(AppError::other("device request is not pending"));
    record.status = "rejected";
    TRY_STATUS(write_device_approval(workspace.root, record));
  }
  return list_device_approvals(rejected);
}

}  // namespace tessak
