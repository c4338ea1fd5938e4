/*
 * Registers the body of now_iso, which answers the current time as RFC 3339 text.
 */
#include "commands/register_commands.hpp"
#include "common/time.hpp"

namespace tessak {

void register_core_commands(CommandRegistry& registry) {
  registry.add<"now_iso">([](const auto&, CommandContext&) -> Result<json::Json> { return now_rfc3339(); });
}

}  // namespace tessak
