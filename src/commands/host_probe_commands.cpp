#include <exception>

#include "commands/register_commands.hpp"
#include "infrastructure/infrastructure.hpp"

namespace tessak {

void register_host_probe_commands(CommandRegistry& registry) {
  registry.add<"ping_host">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    // Look-ups and connection waits go to the blocking pool, away from the command workers.
    auto probe = context.runtime.spawn_blocking(
        [host = args["host"_arg], port = args["port"_arg]] { return probe_host(host, port); });
    try {
      return json::write(probe.get());
    } catch (const std::exception& error) {
      return fail(AppError::other(error.what()));
    }
  });
}

}  // namespace tessak
