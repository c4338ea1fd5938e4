#include "workspace/workspace_role.hpp"

#include <array>
#include <utility>

namespace tessak {
namespace {

constexpr std::array<std::pair<std::string_view, WorkspaceRole>, 5> kRoleNames = {{
    {"owner", WorkspaceRole::Owner},
    {"admin", WorkspaceRole::Admin},
    {"operator", WorkspaceRole::Operator},
    {"reader", WorkspaceRole::Reader},
    {"auditor", WorkspaceRole::Auditor},
}};

}  // namespace

std::string_view role_json_name(WorkspaceRole role) { return kRoleNames[static_cast<std::size_t>(role)].first; }

std::string_view role_display_name(WorkspaceRole role) {
  switch (role) {
    case WorkspaceRole::Owner: return "Owner";
    case WorkspaceRole::Admin: return "Admin";
    case WorkspaceRole::Operator: return "Operator";
    case WorkspaceRole::Reader: return "Reader";
    case WorkspaceRole::Auditor: return "Auditor";
  }
  return "Owner";
}

std::optional<WorkspaceRole> role_from_json_name(std::string_view name) {
  for (const auto& [n, role] : kRoleNames) {
    if (n == name) return role;
  }
  return std::nullopt;
}

bool role_may_operate(WorkspaceRole role) { return static_cast<std::uint8_t>(role) < 3; }
bool role_may_audit(WorkspaceRole role) {
  return role == WorkspaceRole::Owner || role == WorkspaceRole::Admin || role == WorkspaceRole::Auditor;
}
bool role_may_manage_members(WorkspaceRole role) {
  return role == WorkspaceRole::Owner || role == WorkspaceRole::Admin;
}

namespace json {
ReadResult<WorkspaceRole> Reader<WorkspaceRole>::read(const Value& value) {
  // A role may also come as an object whose only key is its name, with null as the value.
  if (value.is_object() && value.members.size() == 1 && value.members.front().second.is_null()) {
    Value name = Value::string(value.members.front().first);
    name.end = value.members.front().second.end;
    return read_variant<WorkspaceRole>(name, "WorkspaceRole", kRoleNames);
  }
  return read_variant<WorkspaceRole>(value, "WorkspaceRole", kRoleNames);
}
}  // namespace json

}  // namespace tessak
