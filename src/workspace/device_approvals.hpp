#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "common/json/read.hpp"
#include "common/json/write.hpp"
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
  WorkspaceRole requested_role = WorkspaceRole::Reader;
  std::string invite_source;
  std::string requested_at;
  std::string status;

  static json::ReadResult<DeviceApprovalRequest> read_json(const json::Value& value);
  json::Json to_json() const;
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

  static json::ReadResult<NewDeviceApprovalRequest> read_json(const json::Value& value);
};

json::Json device_approvals_json(const std::vector<DeviceApprovalRequest>& requests);

std::filesystem::path device_approvals_relative_dir();
std::filesystem::path device_approvals_dir(const std::filesystem::path& root);
Result<DeviceApprovalRequest> load_device_approval(const std::filesystem::path& root, std::string_view request_id);
Status write_device_approval(const std::filesystem::path& root, const DeviceApprovalRequest& request);

// The pending requests of the active workspace, oldest first; owners and admins only.
Result<std::vector<DeviceApprovalRequest>> list_device_approvals();
Result<DeviceApprovalRequest> request_device_approval(const NewDeviceApprovalRequest& request);
Result<std::vector<DeviceApprovalRequest>> approve_device(std::string_view request_id);
Result<std::vector<DeviceApprovalRequest>> reject_device(std::string_view request_id);

}  // namespace tessak
