/*
 * Registers notebook_changes, which answers the open workspace's newest notebook changes as a JSON
 * array, each change written by json::write.
 */
#include <algorithm>

#include "commands/register_commands.hpp"
#include "notebook/notebook.hpp"

namespace tessak {
namespace {

constexpr std::uint64_t kDefaultChangeLimit = 100;
constexpr std::uint64_t kMaxChangeLimit = 500;

}  // namespace

void register_notebook_commands(CommandRegistry& registry) {
  registry.add<"notebook_changes">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    // A missing limit means 100; a limit of 0 becomes 1, and 10000 becomes 500.
    const std::uint64_t limit = std::clamp<std::uint64_t>(args["limit"_arg].value_or(kDefaultChangeLimit), 1,
                                                          kMaxChangeLimit);
    // TRY ends the command with the error when context.workspace() fails.
    const auto& workspace_root = TRY(context.workspace())->context.root;
    json::Json changes = json::Json::array();
    for (const auto& change : TRY(newest_notebook_changes(workspace_root, limit))) {
      changes.push_back(json::write(change));
    }
    return changes;
  });
}

}  // namespace tessak
