/*
 * Turns a role gate into the action words of its refusal, and looks a command's row up by name at
 * run time. The lookup builds a map from row names to rows on its first call and answers every
 * later call from it.
 */
#include "commands/command_table.hpp"

#include <unordered_map>

namespace tessak {

std::string_view gate_action(CommandGate gate) {
  switch (gate) {
    case CommandGate::None: return "";
    case CommandGate::OpenTerminalSessions: return "open terminal sessions";
    case CommandGate::EditNotebook: return "edit the Notebook";
    case CommandGate::EditInventory: return "edit inventory";
    case CommandGate::UseSecrets: return "use secrets";
    case CommandGate::ReadAuditActivity: return "read audit activity";
    case CommandGate::ManageMembers: return "manage members";
  }
  return "";
}

const CommandSpec* find_command(std::string_view name) {
  // Built once, on the first lookup, as a function-local static; its keys view the rows' own name
  // literals, which last as long as the program.
  static const auto index = [] {
    std::unordered_map<std::string_view, const CommandSpec*> map;
    for (const auto& spec : command_table()) map.emplace(spec.name, &spec);
    return map;
  }();
  const auto it = index.find(name);
  return it == index.end() ? nullptr : it->second;
}

}  // namespace tessak
