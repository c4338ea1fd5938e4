/*
 * Keeps the registry of workspaces: lists it as summaries, forgets entries, reports whether
 * first-run onboarding is needed, and deletes a workspace's folder from disk. Registry edits load
 * the registry, change it and save it while lock_workspace_files is held. A command that removes
 * the current workspace first reads which one is current, then unregisters the entry, and
 * after_unregistering hands the newly active workspace to the caller's MakeCurrent only when the
 * removed one was current. Onboarding status combines whether the active root can be opened with
 * whether workspace-onboarding.json exists in the application-data folder.
 */
#include "workspace/workspace_list.hpp"

#include "common/app_data_dir.hpp"
#include "common/paths.hpp"
#include "common/planted_links.hpp"
#include "common/rooted_files.hpp"
#include "common/time.hpp"
#include "common/utf8.hpp"
#include "workspace/file_updates.hpp"
#include "workspace/registry.hpp"
#include "workspace/workspace_open.hpp"

namespace tessak {
namespace {

// workspace-onboarding.json: that the first-run choice was made, and when.
struct OnboardingState {
  // Written by record_onboarding_complete; the status check only looks at whether the file exists,
  // never at this time.
  std::string completed_at;
};

}  // namespace
}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<OnboardingState> {
  static constexpr auto record =
      describe_record<OnboardingState>("OnboardingState", required("completedAt", &OnboardingState::completed_at));
};
}  // namespace tessak::json

namespace tessak {
namespace {

// One summary per entry, in registry order; active is set on each entry whose id equals
// active_workspace_id.
std::vector<WorkspaceSummary> summaries_of(const WorkspaceRegistry& registry) {
  std::vector<WorkspaceSummary> out;
  for (const auto& entry : registry.workspaces) {
    out.push_back({entry.id, entry.name, entry.root_path, entry.id == registry.active_workspace_id});
  }
  return out;
}

// A failing status call counts as unreadable, and status follows links, so a link to nothing
// counts as absent.
bool status_readable(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  return !ec && status.type() != std::filesystem::file_type::not_found;
}

// True when `folder` is `guarded` or one of its ancestors.
bool holds(const std::filesystem::path& folder, const std::filesystem::path& guarded) {
  // `guarded` is resolved when it can be and compared as given otherwise; `folder` is compared as
  // passed. For folder /home/u, guarded /home/u/notes is held; for folder /home/u/notes, /home/u
  // is not, because the target runs out first.
  std::error_code ec;
  const auto canonical = std::filesystem::weakly_canonical(guarded, ec);
  const auto& target = ec ? guarded : canonical;
  auto a = folder.begin();
  auto b = target.begin();
  for (; a != folder.end(); ++a, ++b) {
    // A trailing separator leaves an empty last component, so "/a/b/" still holds "/a/b/c".
    if (a->empty()) continue;
    if (b == target.end() || *a != *b) return false;
  }
  return true;
}

// A typed name is no safeguard against a registry entry that names the home folder or the
// file-system root: such folders are never deleted.
Status check_deletable(const std::filesystem::path& root) {
  std::error_code ec;
  // Resolving requires the folder to exist; a missing one fails here as an Io error.
  const auto folder = std::filesystem::canonical(root, ec);
  if (ec) return fail(app_error_from_io(ec));
  std::vector<std::filesystem::path> guarded{"/"};
  if (const auto home = home_dir()) guarded.push_back(*home);
  if (const auto data = app_data_dir_location()) guarded.push_back(*data);
  for (const auto& path : guarded) {
    // A folder at or above any guarded path is refused: with home /home/u, deleting /home is
    // refused, as is /home/u itself.
    if (folder == folder.root_path() || holds(folder, path)) {
      return fail(AppError::other("this folder cannot be deleted from Tessak: it is or holds the file-system root, "
                                  "the home folder or the application data"));
    }
  }
  return {};
}

// Deleting a folder that holds another registered workspace, or the database in use, would
// pull the ground from under it: later writes would be answered as stored into a deleted
// file. The workspace's own database is no obstacle: it is closed before the folder goes.
Status check_holds_no_other_workspace(const std::filesystem::path& folder, std::string_view id,
                                      const std::filesystem::path& own_database, const WorkspaceRegistry& registry,
                                      const std::filesystem::path& open_database) {
  // Another entry whose root equals or lies below the folder refuses it; the entry being deleted
  // is skipped by id.
  for (const auto& entry : registry.workspaces) {
    if (entry.id != id && holds(folder, entry.root_path)) {
      return fail(AppError::other("this folder cannot be deleted from Tessak: it holds the registered workspace " +
                                  entry.name));
    }
  }
  std::error_code ec;
  const auto own = std::filesystem::weakly_canonical(own_database, ec);
  const auto open = std::filesystem::weakly_canonical(open_database, ec);
  // An empty open_database means nothing is open and skips this check; an open database inside the
  // folder passes only when it resolves to this workspace's own database.
  if (!open_database.empty() && holds(folder, open_database) && (ec || open != own)) {
    return fail(AppError::other("this folder cannot be deleted from Tessak: it holds the open workspace database"));
  }
  return {};
}

// Makes the workspace that is active afterwards current when the current one went away.
Result<WorkspaceInfo> after_unregistering(std::string_view id, const std::string& before_id,
                                          const std::optional<std::string>& notes_override,
                                          const MakeCurrent& make_current) {
  // current_workspace reads the registry unregister_workspace already rewrote, so this opens the
  // workspace now active.
  auto after = TRY(current_workspace(notes_override));
  if (id == before_id) return make_current(std::move(after));
  return after;
}

}  // namespace

Result<std::vector<WorkspaceSummary>> list_workspaces() { return summaries_of(TRY(load_registry())); }

Result<std::vector<WorkspaceSummary>> unregister_workspace(std::string_view id) {
  // Held from load to save, so no other registry edit under this lock falls between them.
  const auto lock = lock_workspace_files();
  auto registry = TRY(load_registry());
  // Read before the erase, which would leave no entry to compare.
  const bool was_active = registry.active_workspace_id == id;
  const auto removed =
      std::erase_if(registry.workspaces, [&](const WorkspaceRegistryEntry& entry) { return entry.id == id; });
  // No entry with the id: nothing is saved.
  if (removed == 0) return fail(AppError::not_found("workspace " + std::string(id)));
  if (registry.workspaces.empty()) {
    registry = TRY(default_registry());
  } else if (was_active) {
    registry.active_workspace_id = registry.workspaces.front().id;
  }
  TRY_STATUS(save_registry(registry));
  return summaries_of(registry);
}

std::filesystem::path onboarding_state_path(const std::filesystem::path& app_data) {
  return app_data / "workspace-onboarding.json";
}

Status record_onboarding_complete() {
  const auto path = onboarding_state_path(TRY(app_data_dir()));
  return json::write_pretty_file(path, json::write(OnboardingState{now_rfc3339()}));
}

// The active entry is the one matching active_workspace_id, else the first entry, else none.
Result<WorkspaceOnboardingStatus> workspace_onboarding_status() {
  const auto registry = TRY(load_registry());
  const WorkspaceRegistryEntry* active = nullptr;
  for (const auto& entry : registry.workspaces) {
    if (entry.id == registry.active_workspace_id) {
      active = &entry;
      break;
    }
  }
  if (!active && !registry.workspaces.empty()) active = &registry.workspaces.front();
  const auto data = TRY(app_data_dir());
  // Missing as start-up finds it, which then opens the application-data workspace instead: a
  // workspace other than that one which cannot be opened.
  const bool root_missing = !active || (!same_path(active->root_path, data) && !workspace_in_reach(active->root_path));
  const bool completed = status_readable(onboarding_state_path(data));

  WorkspaceOnboardingStatus status;
  // A missing root wins over a first run not yet recorded.
  if (root_missing) {
    status.reason = "missing_workspace_root";
  } else if (!completed) {
    status.reason = "first_run_workspace_choice";
  }
  std::error_code ec;
  const auto working = std::filesystem::current_path(ec);
  if (ec) return fail(app_error_from_io(ec));
  // The home folder, else the working directory, e.g. /home/u/Tessak/Personal; a failing
  // current_path fails the call even when home is known.
  const auto base = home_dir().value_or(working);
  status.suggested_name = "Personal";
  status.suggested_root_path = path_text(base / "Tessak" / "Personal");
  status.legacy_root_path = path_text(data);
  status.needs_onboarding = status.reason.has_value();
  return status;
}

Result<WorkspaceInfo> workspace_remove_from_app(std::string_view id, const std::optional<std::string>& notes_override,
                                                const MakeCurrent& make_current) {
  // Read before unregistering: its id tells whether the removed workspace was the current one. The
  // folder stays on disk.
  const auto before = TRY(current_workspace(notes_override));
  TRY(unregister_workspace(id));
  return after_unregistering(id, before.id, notes_override, make_current);
}

Result<WorkspaceInfo> delete_workspace_folder(std::string_view id, std::string_view expected_name,
                                              const std::optional<std::string>& notes_override,
                                              const std::filesystem::path& open_database,
                                              const MakeCurrent& make_current) {
  const auto registry = TRY(load_registry());
  // With fewer than two entries deletion is refused, so it never takes the default-registry branch
  // of unregister_workspace.
  if (registry.workspaces.size() < 2) {
    return fail(AppError::other("the last registered workspace cannot be deleted from here"));
  }
  const auto entry = std::find_if(registry.workspaces.begin(), registry.workspaces.end(),
                                  [&](const WorkspaceRegistryEntry& e) { return e.id == id; });
  if (entry == registry.workspaces.end()) return fail(AppError::not_found("workspace " + std::string(id)));
  // Opened to learn the manifest's name, storage kind and database path.
  const auto info = TRY(open_workspace_at(entry->root_path));
  if (info.storage_kind == "local_app_data") {
    return fail(AppError::other("the legacy app-data workspace folder cannot be deleted from Tessak"));
  }
  // The typed name, trimmed of Unicode white space, must equal the manifest name exactly: " Team "
  // matches "Team".
  if (trim_unicode_white_space(expected_name) != info.name) {
    return fail(AppError::other("workspace name confirmation did not match"));
  }
  // Both checks run before anything changes; only after they pass is the registry edited.
  TRY_STATUS(check_deletable(info.root_path));
  TRY_STATUS(check_holds_no_other_workspace(info.root_path, id, info.database_path, registry, open_database));

  // Unregistering and the switch come before removal, so a current workspace has been replaced
  // through make_current before its folder goes.
  const auto before = TRY(current_workspace(notes_override));
  TRY(unregister_workspace(id));
  auto after = TRY(after_unregistering(id, before.id, notes_override, make_current));
  // Removed from the folder above it, opened once; links inside are removed, never followed out.
  const auto parent = TRY(open_folder_following_own_links(info.root_path.parent_path(), MissingFolder::Refuse));
  // A failure here comes after unregistering: the entry stays forgotten and the error is answered.
  TRY_STATUS(remove_below(parent, info.root_path.filename()));
  return after;
}

}  // namespace tessak
