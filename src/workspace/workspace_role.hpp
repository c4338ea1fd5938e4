#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/json/record.hpp"

namespace tessak {

// The role code is the enum's value; the JSON name is how a role is written everywhere.
enum class WorkspaceRole : std::uint8_t { Owner = 0, Admin = 1, Operator = 2, Reader = 3, Auditor = 4 };

std::string_view role_json_name(WorkspaceRole role);     // "owner"
std::string_view role_display_name(WorkspaceRole role);  // "Owner"
std::optional<WorkspaceRole> role_from_json_name(std::string_view name);

bool role_may_operate(WorkspaceRole role);
bool role_may_audit(WorkspaceRole role);
bool role_may_manage_members(WorkspaceRole role);

namespace json {
template <>
struct Reader<WorkspaceRole> {
  static ReadResult<WorkspaceRole> read(const Value& value);
};
template <>
struct Writer<WorkspaceRole> {
  static Json write(WorkspaceRole role) { return Json(std::string(role_json_name(role))); }
};
}  // namespace json

}  // namespace tessak
