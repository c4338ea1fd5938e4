/*
 * Declares the stored record of a device's request to join a member, the smaller record a caller
 * sends to file one, and the JSON keys of both. It also declares the calls that place, read,
 * write, list, file, approve and reject such requests. The path helpers and the load and write
 * calls work on a workspace folder, while listing, filing, approving and rejecting take an opened
 * WorkspaceContext. Approve and reject both answer a list of requests.
 */
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "common/json/record.hpp"
#include "workspace/workspace_info.hpp"
#include "workspace/workspace_role.hpp"

namespace tessak {

// A new device's request to join a member: .tessak/team/device-approvals/{id}.json.
struct DeviceApprovalRequest {
  std::string format;
  std::string id;
  std::string member_id;
  std::string device_id;
  std::string device_name;
  std::string fingerprint;
  std::string signing_public_key;
  std::string encryption_public_key;
  // Reader when the record is built in code without a role; a JSON read still has to find
  // requestedRole, which is declared required below.
  WorkspaceRole requested_role = WorkspaceRole::Reader;
  std::string invite_source;
  std::string requested_at;
  // A free string: this record fixes no set of allowed values for it.
  std::string status;
};

template <>
struct json::Describe<DeviceApprovalRequest> {
  // Maps each member to its camelCase JSON key, and every key is declared required, including
  // format, fingerprint and status.
  static constexpr auto record = json::describe_record<DeviceApprovalRequest>(
      "DeviceApprovalRequest", json::required("format", &DeviceApprovalRequest::format),
      json::required("id", &DeviceApprovalRequest::id), json::required("memberId", &DeviceApprovalRequest::member_id),
      json::required("deviceId", &DeviceApprovalRequest::device_id),
      json::required("deviceName", &DeviceApprovalRequest::device_name),
      json::required("fingerprint", &DeviceApprovalRequest::fingerprint),
      json::required("signingPublicKey", &DeviceApprovalRequest::signing_public_key),
      json::required("encryptionPublicKey", &DeviceApprovalRequest::encryption_public_key),
      json::required("requestedRole", &DeviceApprovalRequest::requested_role),
      json::required("inviteSource", &DeviceApprovalRequest::invite_source),
      json::required("requestedAt", &DeviceApprovalRequest::requested_at),
      json::required("status", &DeviceApprovalRequest::status));
};

// The argument of workspace_request_device_approval.
struct NewDeviceApprovalRequest {
  std::string member_id;
  std::string device_id;
  std::string device_name;
  std::string signing_public_key;
  std::string encryption_public_key;
  WorkspaceRole requested_role = WorkspaceRole::Reader;
  std::string invite_source;
};

template <>
struct json::Describe<NewDeviceApprovalRequest> {
  // Uses the same keys as the stored record but has no format, id, fingerprint, requestedAt or
  // status, so none of those can come from the caller's JSON.
  static constexpr auto record = json::describe_record<NewDeviceApprovalRequest>(
      "NewDeviceApprovalRequest", json::required("memberId", &NewDeviceApprovalRequest::member_id),
      json::required("deviceId", &NewDeviceApprovalRequest::device_id),
      json::required("deviceName", &NewDeviceApprovalRequest::device_name),
      json::required("signingPublicKey", &NewDeviceApprovalRequest::signing_public_key),
      json::required("encryptionPublicKey", &NewDeviceApprovalRequest::encryption_public_key),
      json::required("requestedRole", &NewDeviceApprovalRequest::requested_role),
      json::required("inviteSource", &NewDeviceApprovalRequest::invite_source));
};

// The request folder relative to a workspace root; device_approvals_dir joins it onto a given
// root.
std::filesystem::path device_approvals_relative_dir();
std::filesystem::path device_approvals_dir(const std::filesystem::path& root);
// Reads one stored request by its id, from the folder that the opened RootFolder names.
Result<DeviceApprovalRequest> load_device_approval(const RootFolder& root, std::string_view request_id);
Status write_device_approval(const RootFolder& root, const DeviceApprovalRequest& request);

// The pending requests of an opened workspace, oldest first; owners and admins only.
Result<std::vector<DeviceApprovalRequest>> list_device_approvals(const WorkspaceContext& workspace);
Result<DeviceApprovalRequest> request_device_approval(const WorkspaceContext& workspace,
                                                      const NewDeviceApprovalRequest& request);
// Approving binds the device in the manifest: the workspace must be opened again to see it. The
// list it answers is checked against the manifest as it wrote it.
Result<std::vector<DeviceApprovalRequest>> approve_device(const WorkspaceContext& workspace,
                                                          std::string_view request_id);
Result<std::vector<DeviceApprovalRequest>> reject_device(const WorkspaceContext& workspace,
                                                         std::string_view request_id);

}  // namespace tessak
