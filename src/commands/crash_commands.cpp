/*
 * Registers the bodies of both crash-report commands: crash_last_report answers the report as
 * JSON, and crash_dismiss answers null. A failure from either becomes the call's error.
 */
#include "application/crash_report.hpp"
#include "commands/register_commands.hpp"

namespace tessak {

void register_crash_commands(CommandRegistry& registry) {
  registry.add<"crash_last_report">([](const auto&, CommandContext&) -> Result<json::Json> {
    const auto report = TRY(crash_last_report());
    return json::write(report);
  });
  registry.add<"crash_dismiss">([](const auto&, CommandContext&) -> Result<json::Json> {
    TRY_STATUS(crash_dismiss());
    return nullptr;
  });
}

}  // namespace tessak
