#pragma once

#include "commands/dispatcher.hpp"

namespace tessak {

// Each family of handlers registers itself here; both programs call register_all_commands.
void register_core_commands(CommandRegistry& registry);
void register_update_commands(CommandRegistry& registry);

void register_all_commands(CommandRegistry& registry);

}  // namespace tessak
