/*
 * Registers the relay and notebook sync commands. Relay config validation and the sync run go to
 * the runtime's blocking pool through on_blocking_pool, which waits for their result and turns a
 * std::exception into an error result; the other commands run inline. The snapshot, index-rebuild
 * and incoming-note commands each resolve the notes root from the "root" argument first, so a bad
 * root fails before any notebook work starts.
 */
#include <exception>

#include "commands/call_notebook.hpp"
#include "commands/register_commands.hpp"
#include "commands/role_gate.hpp"
#include "common/secret_text.hpp"
#include "notebook/notebook.hpp"
#include "workspace/workspace.hpp"
#include "sync/sync.hpp"

namespace tessak {
namespace {

// Views the string's own bytes without copying, so the span is valid only while the string lives
// and stays unchanged.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Runs network and disk work on the blocking pool, away from the command workers.
template <class Work>
Result<json::Json> on_blocking_pool(CommandContext& context, Work work) {
  // get() blocks the calling command worker until the blocking task ends. A std::exception
  // escaping it becomes AppError::other with its message; other thrown types are not caught here.
  auto task = context.runtime.spawn_blocking(std::move(work));
  try {
    return task.get();
  } catch (const std::exception& error) {
    return fail(AppError::other(error.what()));
  }
}

}  // namespace

void register_sync_commands(CommandRegistry& registry) {
  registry.add<"relay_validate_config">([](const auto& args, CommandContext& context) {
    return on_blocking_pool(context, [url = args["url"_arg]]() -> Result<json::Json> {
      return json::write(TRY(relay_validate_config(url)));
    });
  });

  registry.add<"notebook_sync_run">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    // The workspace as its gate checked it.
    WorkspaceContext workspace = TRY(context.workspace())->context;
    // The workspace is copied out and moved into the task, and the token is wrapped as SecretText
    // before the work leaves this thread. The sync-run state is captured by reference, so the task
    // records into the shared AppState.
    return on_blocking_pool(context, [url = args["relayUrl"_arg], token = SecretText(args["token"_arg]),
                                      workspace = std::move(workspace),
                                      &runs = context.state.sync_runs]() mutable -> Result<json::Json> {
      // The gate takes whatever WorkspaceContext it is handed and recomputes the role from it, so
      // notebook_sync_task can check EditNotebook against the workspace as it is at that moment.
      const auto gate = [](const WorkspaceContext& now) {
        return check_role_gate(CommandGate::EditNotebook, now, current_role(now));
      };
      return json::write(TRY(notebook_sync_task(workspace, url, std::move(token), runs, gate)));
    });
  });

  registry.add<"notebook_sync_status">([](const auto&, CommandContext& context) -> Result<json::Json> {
    return json::write(TRY(notebook_sync_status(TRY(context.workspace())->context)));
  });

  registry.add<"notebook_snapshot">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    const auto notes_root = TRY(resolve_notes_root(args["root"_arg]));
    return json::write(TRY(take_notebook_snapshot(TRY(notebook_of(context)), notes_root)));
  });

  registry.add<"notebook_rebuild_index">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    const auto notes_root = TRY(resolve_notes_root(args["root"_arg]));
    return json::write(TRY(rebuild_notebook_index(TRY(notebook_of(context)), notes_root)));
  });

  // Needs no command context: it writes the content to path under the resolved root through
  // write_note_with_conflict_copy, passing deviceLabel and std::nullopt for the last option.
  registry.add<"notebook_apply_incoming_note">([](const auto& args, CommandContext&) -> Result<json::Json> {
    const auto root = TRY(resolve_notes_root(args["root"_arg]));
    const auto outcome = TRY(write_note_with_conflict_copy(root, args["path"_arg], bytes_of(args["content"_arg]),
                                                           args["deviceLabel"_arg], std::nullopt));
    return json::write(outcome);
  });
}

}  // namespace tessak
