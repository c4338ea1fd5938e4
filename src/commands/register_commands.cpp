#include "commands/register_commands.hpp"

namespace tessak {

void register_all_commands(CommandRegistry& registry) {
  register_core_commands(registry);
  register_update_commands(registry);
}

}  // namespace tessak
