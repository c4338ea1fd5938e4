#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "common/json/record.hpp"
#include "workspace/workspace_info.hpp"

namespace tessak {

struct WorkspaceSummary {
  std::string id;
  std::string name;
  std::string root_path;
  bool active = false;
};

template <>
struct json::Describe<WorkspaceSummary> {
  static constexpr auto record = json::describe_record<WorkspaceSummary>(
      "WorkspaceSummary", json::required("id", &WorkspaceSummary::id), json::required("name", &WorkspaceSummary::name),
      json::required("rootPath", &WorkspaceSummary::root_path), json::required("active", &WorkspaceSummary::active));
};

struct WorkspaceOnboardingStatus {
  bool needs_onboarding = false;      // exactly when there is a reason
  std::optional<std::string> reason;  // "missing_workspace_root", "first_run_workspace_choice"
  std::string suggested_name;
  std::string suggested_root_path;
  std::string legacy_root_path;
};

template <>
struct json::Describe<WorkspaceOnboardingStatus> {
  static constexpr auto record = json::describe_record<WorkspaceOnboardingStatus>(
      "WorkspaceOnboardingStatus", json::required("needsOnboarding", &WorkspaceOnboardingStatus::needs_onboarding),
      json::optional("reason", &WorkspaceOnboardingStatus::reason, json::WhenAbsent::null),
      json::required("suggestedName", &WorkspaceOnboardingStatus::suggested_name),
      json::required("suggestedRootPath", &WorkspaceOnboardingStatus::suggested_root_path),
      json::required("legacyRootPath", &WorkspaceOnboardingStatus::legacy_root_path));
};

Result<std::vector<WorkspaceSummary>> list_workspaces();
// Forgets the entry; the last one gone brings back the application-data workspace alone.
Result<std::vector<WorkspaceSummary>> unregister_workspace(std::string_view id);

std::filesystem::path onboarding_state_path(const std::filesystem::path& app_data);
Status record_onboarding_complete();
Result<WorkspaceOnboardingStatus> workspace_onboarding_status();

// The commands that make another workspace current when they remove the current one.
Result<WorkspaceInfo> workspace_remove_from_app(std::string_view id, const std::optional<std::string>& notes_override,
                                                const MakeCurrent& make_current);
// `open_database` is the database file the program has open: a folder holding it is refused.
Result<WorkspaceInfo> delete_workspace_folder(std::string_view id, std::string_view expected_name,
                                              const std::optional<std::string>& notes_override,
                                              const std::filesystem::path& open_database,
                                              const MakeCurrent& make_current);

}  // namespace tessak
