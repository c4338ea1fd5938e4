/*
 * Declares one function per command family, each of which adds that family's handlers to a
 * CommandRegistry, together with register_all_commands, which runs them all.
 */
#pragma once

#include "commands/dispatcher.hpp"

namespace tessak {

// Each family of handlers registers itself here; both programs call register_all_commands.
void register_core_commands(CommandRegistry& registry);
void register_crash_commands(CommandRegistry& registry);
void register_workspace_commands(CommandRegistry& registry);
void register_inventory_commands(CommandRegistry& registry);
void register_vault_commands(CommandRegistry& registry);
void register_activity_commands(CommandRegistry& registry);
void register_terminal_commands(CommandRegistry& registry);
void register_host_probe_commands(CommandRegistry& registry);
void register_update_commands(CommandRegistry& registry);
void register_runbook_commands(CommandRegistry& registry);
void register_notes_commands(CommandRegistry& registry);
void register_notebook_commands(CommandRegistry& registry);
void register_ai_commands(CommandRegistry& registry);

// A family declared above but never called from register_all_commands leaves its commands
// unregistered.
void register_all_commands(CommandRegistry& registry);

}  // namespace tessak
