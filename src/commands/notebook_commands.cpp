#include <algorithm>

#include "commands/register_commands.hpp"
#include "notebook/change_log.hpp"
#include "notebook/recording.hpp"

namespace tessak {
namespace {

constexpr std::uint64_t kDefaultChangeLimit = 100;
constexpr std::uint64_t kMaxChangeLimit = 500;

}  // namespace

void register_notebook_commands(CommandRegistry& registry) {
  registry.add<"notebook_changes">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    const std::uint64_t limit = std::clamp<std::uint64_t>(args["limit"_arg].value_or(kDefaultChangeLimit), 1,
                                                          kMaxChangeLimit);
    const auto notebook = TRY(active_notebook_context(context.state.active_workspace));
    auto files = TRY(list_change_files(notebook.workspace_root));
    // Newest first; older files beyond the limit are never opened, so a damaged old one does
    // not matter here.
    std::reverse(files.begin(), files.end());
    if (files.size() > limit) files.resize(limit);
    json::Json changes = json::Json::array();
    for (const auto& file : files) changes.push_back(json::write(TRY(read_notebook_change_file(file))));
    return changes;
  });
}

}  // namespace tessak
