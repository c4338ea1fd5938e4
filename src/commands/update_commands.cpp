/*
 * Registers check_for_update, which takes no arguments and answers with check_for_update's result
 * written as JSON.
 */
#include "commands/register_commands.hpp"
#include "update/update_check.hpp"

namespace tessak {

void register_update_commands(CommandRegistry& registry) {
  registry.add<"check_for_update">([](const auto&, CommandContext&) -> Result<json::Json> {
    return json::write(check_for_update());
  });
}

}  // namespace tessak
