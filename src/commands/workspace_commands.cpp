#include "commands/register_commands.hpp"
#include "workspace/activate.hpp"
#include "workspace/registry.hpp"
#include "workspace/team.hpp"
#include "workspace/workspace_open.hpp"

namespace tessak {
namespace {

Result<WorkspaceInfo> switch_workspace(const std::string& workspace_id, AppState& state) {
  const auto registry = TRY(load_registry());
  for (const auto& entry : registry.workspaces) {
    if (entry.id == workspace_id) return activate_workspace(TRY(open_workspace_at(entry.root_path)), state);
  }
  return fail(AppError::not_found("workspace " + workspace_id));
}

// The role gate of every gated command: the active workspace is opened and the local
// member's role checked before the body touches anything.
Status check_workspace_gate(CommandGate gate) {
  switch (gate) {
    case CommandGate::None: return {};
    case CommandGate::ManageMembers: return require_member_manager(TRY(open_active_workspace()).manifest);
    case CommandGate::ReadAuditActivity: return require_role(gate_action(gate), role_may_audit);
    case CommandGate::OpenTerminalSessions:
    case CommandGate::EditNotebook:
    case CommandGate::EditInventory:
    case CommandGate::UseSecrets: return require_role(gate_action(gate), role_may_operate);
  }
  return fail(AppError::other("unknown role gate"));
}

}  // namespace

void register_workspace_commands(CommandRegistry& registry) {
  registry.set_gate_check(&check_workspace_gate);

  registry.add("workspace_info", [](const Arguments& args, CommandContext&) {
    return workspace_info_response(current_workspace(args.optional_text("notesVaultPath")));
  });
  registry.add("workspace_create", [](const Arguments& args, CommandContext& context) {
    return workspace_info_response([&]() -> Result<WorkspaceInfo> {
      auto info = TRY(create_folder_workspace(args.text("name"), args.text("rootPath")));
      return activate_workspace(std::move(info), context.state);
    }());
  });
  registry.add("workspace_open", [](const Arguments& args, CommandContext& context) {
    return workspace_info_response([&]() -> Result<WorkspaceInfo> {
      return activate_workspace(TRY(open_workspace_at(args.text("rootPath"))), context.state);
    }());
  });
  registry.add("workspace_switch", [](const Arguments& args, CommandContext& context) {
    return workspace_info_response(switch_workspace(args.text("workspaceId"), context.state));
  });
}

}  // namespace tessak
