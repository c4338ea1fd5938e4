#include "commands/register_commands.hpp"
#include "workspace/notes_root.hpp"
#include "runbooks/runbook_folder.hpp"
#include "runbooks/runbook_json.hpp"
#include "runbooks/runbook_search.hpp"
#include "runbooks/runbook_walk.hpp"

namespace tessak {
namespace {

Result<std::filesystem::path> vault_root(const Arguments& args) { return resolve_notes_root(args.text("root")); }

}  // namespace

void register_runbook_commands(CommandRegistry& registry) {
  registry.add("runbooks_search", [](const Arguments& args, CommandContext&) -> Result<json::Json> {
    const auto root = TRY(vault_root(args));
    const auto folder = TRY(runbooks_folder(root, args.text("folder")));
    return runbook_hits_json(search_runbooks(collect_runbooks(root, folder), args.text("query")));
  });
}

}  // namespace tessak
