#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "common/guarded.hpp"
#include "common/sqlite/connection.hpp"
#include "common/json/write.hpp"
#include "workspace/workspace_info.hpp"

namespace tessak {

struct WorkspaceSummary {
  std::string id;
  std::string name;
  std::string root_path;
  bool active = false;

  json::Json to_json() const;
};

struct WorkspaceOnboardingStatus {
  std::optional<std::string> reason;  // "missing_workspace_root", "first_run_workspace_choice"
  std::string suggested_name;
  std::string suggested_root_path;
  std::string legacy_root_path;

  json::Json to_json() const;
};

json::Json workspace_summaries_json(const std::vector<WorkspaceSummary>& summaries);

Result<std::vector<WorkspaceSummary>> list_workspaces();
// Forgets the entry; the last one gone brings back the application-data workspace alone.
Result<std::vector<WorkspaceSummary>> unregister_workspace(std::string_view id);

std::filesystem::path onboarding_state_path(const std::filesystem::path& app_data);
Status record_onboarding_complete();
Result<WorkspaceOnboardingStatus> workspace_onboarding_status();

// The commands that make another workspace current when they remove the current one.
Result<WorkspaceInfo> workspace_remove_from_app(std::string_view id, const std::optional<std::string>& notes_override,
                                                const MakeCurrent& make_current);
Result<WorkspaceInfo> delete_workspace_folder(std::string_view id, std::string_view expected_name,
                                              const std::optional<std::string>& notes_override,
                                              Guarded<sqlite::Connection>& db, const MakeCurrent& make_current);

}  // namespace tessak
