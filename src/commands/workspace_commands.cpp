/*
 * Registers the workspace commands and installs check_workspace_gate as the registry's gate check,
 * so a gated command's role is checked before its body runs. Commands that create, open or switch
 * a workspace go through activate_workspace into the shared AppState and answer through
 * workspace_info_response. Member, device-approval and key commands act on the workspace returned
 * by context.workspace(). Those that can change roles, device bindings or keys hold a RoleChange,
 * so the active workspace is reloaded once they return. check_role_gate maps each gate to the rule
 * it needs.
 */
#include "application/activation.hpp"
#include "commands/record_types.hpp"
#include "commands/register_commands.hpp"
#include "commands/role_gate.hpp"
#include "common/app_data_dir.hpp"
#include "common/utf8.hpp"
#include "workspace/workspace_admin.hpp"

namespace tessak {
namespace {

// Opens the registered workspace with that id and makes it active. If opening fails, TRY returns
// the error before the state is touched.
Result<WorkspaceInfo> switch_workspace(const std::string& workspace_id, AppState& state) {
  return activate_workspace(TRY(open_registered_workspace(workspace_id)), state);
}

// The role gate of every gated command: the local member's role in the active workspace is
// checked before the body touches anything, on the workspace the call then hands its body.
Status check_workspace_gate(CommandGate gate, CommandContext& context) {
  // Ungated commands skip the workspace lookup, so they also run when no workspace is active.
  if (gate == CommandGate::None) return {};
  // Fails the command when context.workspace() has no active workspace to give.
  const auto* workspace = TRY(context.workspace());
  return check_role_gate(gate, workspace->context, workspace->role);
}

// Held by a command that may change the roster, the device bindings or the device keys: the
// active workspace is opened and kept afresh once the command is over, whatever its outcome.
// (The next command would see the changed files anyway; this spares it the comparison.)
class RoleChange {
 public:
  // Holds only a reference, so the AppState must outlive the command body.
  explicit RoleChange(AppState& state) : state_(state) {}
  // The destructor runs on every way out of the body, including TRY early returns, and after the
  // response value has been built. The refresh result is discarded.
  ~RoleChange() { (void)state_.active_workspace.refresh(); }
  RoleChange(const RoleChange&) = delete;
  RoleChange& operator=(const RoleChange&) = delete;

 private:
  AppState& state_;
};

// A failed lookup passes its error through unchanged; a successful one writes the list as JSON.
Result<json::Json> approvals_response(Result<std::vector<DeviceApprovalRequest>> requests) {
  if (!requests) return fail(std::move(requests).error());
  return json::write(*requests);
}

Result<json::Json> member_list_response(Result<std::vector<WorkspaceMember>> members) {
  if (!members) return fail(std::move(members).error());
  return json::write(*members);
}

}  // namespace

// ManageMembers is decided from the workspace context by require_member_manager, and the role
// argument is not used for it. ReadAuditActivity needs role_may_audit, and the four operating
// gates share role_may_operate. For example, EditNotebook is checked as require_role_of(role,
// gate_action(EditNotebook), role_may_operate).
Status check_role_gate(CommandGate gate, const WorkspaceContext& workspace, WorkspaceRole role) {
  switch (gate) {
    case CommandGate::None: return {};
    case CommandGate::ManageMembers: return require_member_manager(workspace);
    case CommandGate::ReadAuditActivity: return require_role_of(role, gate_action(gate), role_may_audit);
    case CommandGate::OpenTerminalSessions:
    case CommandGate::EditNotebook:
    case CommandGate::EditInventory:
    case CommandGate::UseSecrets: return require_role_of(role, gate_action(gate), role_may_operate);
  }
  // Reached only for a gate value outside the listed cases, such as an integer cast to
  // CommandGate.
  return fail(AppError::other("unknown role gate"));
}

void register_workspace_commands(CommandRegistry& registry) {
  // Makes check_workspace_gate the function the registry calls to check each command's gate.
  registry.set_gate_check(&check_workspace_gate);

  registry.add<"workspace_info">([](const auto& args, CommandContext&) {
    return workspace_info_response(current_workspace(args["notesVaultPath"_arg]));
  });
  registry.add<"workspace_create">([](const auto& args, CommandContext& context) {
    // The immediately invoked lambda lets TRY return early inside it, so a creation or activation
    // failure reaches workspace_info_response as an error result rather than leaving the command.
    return workspace_info_response([&]() -> Result<WorkspaceInfo> {
      auto info = TRY(create_folder_workspace(args["name"_arg], args["rootPath"_arg]));
      return activate_workspace(std::move(info), context.state);
    }());
  });
  registry.add<"workspace_open">([](const auto& args, CommandContext& context) {
    return workspace_info_response([&]() -> Result<WorkspaceInfo> {
      return activate_workspace(TRY(open_workspace_at(args["rootPath"_arg])), context.state);
    }());
  });
  registry.add<"workspace_switch">([](const auto& args, CommandContext& context) {
    return workspace_info_response(switch_workspace(args["workspaceId"_arg], context.state));
  });

  registry.add<"workspace_list">([](const auto&, CommandContext&) -> Result<json::Json> {
    return json::write(TRY(list_workspaces()));
  });
  registry.add<"workspace_onboarding_status">([](const auto&, CommandContext&) -> Result<json::Json> {
    return json::write(TRY(workspace_onboarding_status()));
  });
  registry.add<"workspace_onboarding_create">([](const auto& args, CommandContext& context) {
    return workspace_info_response([&]() -> Result<WorkspaceInfo> {
      auto info = TRY(create_folder_workspace(args["name"_arg], args["rootPath"_arg]));
      // Onboarding is recorded as complete after the folder workspace exists but before
      // activation. If activation then fails, the record stays.
      TRY_STATUS(record_onboarding_complete());
      return activate_workspace(std::move(info), context.state);
    }());
  });
  registry.add<"workspace_onboarding_open">([](const auto& args, CommandContext& context) {
    return workspace_info_response([&]() -> Result<WorkspaceInfo> {
      auto info = TRY(open_workspace_at(args["rootPath"_arg]));
      TRY_STATUS(record_onboarding_complete());
      return activate_workspace(std::move(info), context.state);
    }());
  });
  registry.add<"workspace_onboarding_continue_legacy">([](const auto&, CommandContext& context) {
    return workspace_info_response([&]() -> Result<WorkspaceInfo> {
      // The legacy path opens the application-data folder itself as the workspace; app_data_dir
      // creates that folder when it is missing.
      auto info = TRY(open_workspace_at(path_text(TRY(app_data_dir()))));
      TRY_STATUS(record_onboarding_complete());
      return activate_workspace(std::move(info), context.state);
    }());
  });
  registry.add<"workspace_remove_from_app">([](const auto& args, CommandContext& context) {
    return workspace_info_response(workspace_remove_from_app(
        args["workspaceId"_arg], args["notesVaultPath"_arg], make_current_in(context.state)));
  });
  registry.add<"workspace_delete_folder">([](const auto& args, CommandContext& context) {
    // The path of the database that is open now is read under the database lock and handed to
    // delete_workspace_folder together with the expected name.
    const auto open_database = context.state.db.lock()->file_path();
    return workspace_info_response(delete_workspace_folder(args["workspaceId"_arg], args["expectedName"_arg],
                                                           args["notesVaultPath"_arg], open_database,
                                                           make_current_in(context.state)));
  });

  registry.add<"workspace_copy_current">([](const auto& args, CommandContext& context) {
    return workspace_info_response(copy_current_workspace(args["name"_arg], args["rootPath"_arg],
                                                          args["notesVaultPath"_arg], context.state.db,
                                                          make_current_in(context.state)));
  });
  registry.add<"workspace_export_backup">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    TRY_STATUS(export_backup(args["destPath"_arg], args["password"_arg], args["notesVaultPath"_arg],
                             context.state.db));
    return nullptr;
  });
  registry.add<"workspace_import_backup">([](const auto& args, CommandContext& context) {
    return workspace_info_response(import_backup(args["backupPath"_arg], args["rootPath"_arg], args["password"_arg],
                                                 make_current_in(context.state)));
  });

  registry.add<"workspace_members">([](const auto&, CommandContext& context) -> Result<json::Json> {
    return member_list_response(workspace_members(TRY(context.workspace())->context));
  });
  registry.add<"workspace_add_member">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    // Declared first so that it is destroyed after the member list response is built. The active
    // workspace is refreshed whether the add succeeded or failed.
    const RoleChange change(context.state);
    return member_list_response(
        workspace_add_member(TRY(context.workspace())->context, args["displayName"_arg], args["email"_arg],
                             args["role"_arg]));
  });
  registry.add<"workspace_update_member_role">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    const RoleChange change(context.state);
    return member_list_response(
        workspace_update_member_role(TRY(context.workspace())->context, args["memberId"_arg], args["role"_arg]));
  });
  registry.add<"workspace_remove_member">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    const RoleChange change(context.state);
    return member_list_response(workspace_remove_member(TRY(context.workspace())->context, args["memberId"_arg]));
  });

  registry.add<"workspace_device_approvals">([](const auto&, CommandContext& context) -> Result<json::Json> {
    return approvals_response(list_device_approvals(TRY(context.workspace())->context));
  });
  // Only files a request, and unlike approve and reject it holds no RoleChange.
  registry.add<"workspace_request_device_approval">([](const auto& args, CommandContext& context) -> Result<json::Json> {
                 const auto& request = args["request"_arg];
                 return json::write(TRY(request_device_approval(TRY(context.workspace())->context, request)));
               });
  registry.add<"workspace_approve_device">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    const RoleChange change(context.state);
    return approvals_response(approve_device(TRY(context.workspace())->context, args["requestId"_arg]));
  });
  registry.add<"workspace_reject_device">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    const RoleChange change(context.state);
    return approvals_response(reject_device(TRY(context.workspace())->context, args["requestId"_arg]));
  });

  registry.add<"workspace_protect_keys">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    const RoleChange change(context.state);
    // The password is checked before any key is touched. A rejected password still leads to a
    // refresh, because the RoleChange is already held.
    TRY_STATUS(check_protection_password(args["password"_arg]));
    return TRY(workspace_protect_keys(TRY(context.workspace())->context, args["password"_arg]));
  });
  registry.add<"workspace_unlock_keys">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    const RoleChange change(context.state);
    // Unlocking changes the device keys, so it also refreshes the active workspace on the way out.
    return TRY(workspace_unlock_keys(TRY(context.workspace())->context, args["password"_arg]));
  });
}

}  // namespace tessak
