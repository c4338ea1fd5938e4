/*
 * Registers every command family into one registry by calling each family's register function in
 * turn.
 */
#include "commands/register_commands.hpp"

namespace tessak {

// A new family must be declared in register_commands.hpp and called here, or its commands are
// never added.
void register_all_commands(CommandRegistry& registry) {
  register_core_commands(registry);
  register_crash_commands(registry);
  register_workspace_commands(registry);
  register_inventory_commands(registry);
  register_vault_commands(registry);
  register_activity_commands(registry);
  register_terminal_commands(registry);
  register_host_probe_commands(registry);
  register_update_commands(registry);
  register_runbook_commands(registry);
  register_notes_commands(registry);
  register_notebook_commands(registry);
  register_ai_commands(registry);
}

}  // namespace tessak
