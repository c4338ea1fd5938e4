#include <exception>

#include "commands/register_commands.hpp"
#include "common/secret_text.hpp"
#include "notebook/notebook.hpp"
#include "workspace/workspace.hpp"
#include "sync/sync.hpp"

namespace tessak {
namespace {

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Runs network and disk work on the blocking pool, away from the command workers.
template <class Work>
Result<json::Json> on_blocking_pool(CommandContext& context, Work work) {
  auto task = context.runtime.spawn_blocking(std::move(work));
  try {
    return task.get();
  } catch (const std::exception& error) {
    return fail(AppError::other(error.what()));
  }
}

}  // namespace

void register_sync_commands(CommandRegistry& registry) {
  registry.add("relay_validate_config", [](const Arguments& args, CommandContext& context) {
    return on_blocking_pool(context, [url = args.text("url")]() -> Result<json::Json> {
      return json::write(TRY(relay_validate_config(url)));
    });
  });

  registry.add("notebook_sync_run", [](const Arguments& args, CommandContext& context) {
    return on_blocking_pool(context, [url = args.text("relayUrl"), token = SecretText(args.text("token")),
                                      &active = context.state.active_workspace,
                                      &runs = context.state.sync_runs]() mutable -> Result<json::Json> {
      return json::write(TRY(notebook_sync_task(active, url, std::move(token), runs)));
    });
  });

  registry.add("notebook_sync_status", [](const Arguments&, CommandContext& context) -> Result<json::Json> {
    return json::write(TRY(notebook_sync_status(TRY(context.state.active_workspace.current())->context.root)));
  });

  registry.add("notebook_snapshot", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    const auto notes_root = TRY(resolve_notes_root(args.text("root")));
    return json::write(
        TRY(take_notebook_snapshot(TRY(active_notebook_context(context.state.active_workspace)), notes_root)));
  });

  registry.add("notebook_rebuild_index", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    const auto notes_root = TRY(resolve_notes_root(args.text("root")));
    return json::write(
        TRY(rebuild_notebook_index(TRY(active_notebook_context(context.state.active_workspace)), notes_root)));
  });

  registry.add("notebook_apply_incoming_note", [](const Arguments& args, CommandContext&) -> Result<json::Json> {
    const auto root = TRY(resolve_notes_root(args.text("root")));
    const auto outcome = TRY(write_note_with_conflict_copy(root, args.text("path"), bytes_of(args.text("content")),
                                                           args.text("deviceLabel"), std::nullopt));
    return json::write(outcome);
  });
}

}  // namespace tessak
