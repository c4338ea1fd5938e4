/*
 * Registers the secrets-vault commands. Each one locks the database through context.state.db. The
 * commands that need the vault key take both locks through lock_db_then_vault_key, so the database
 * and the key are always locked in one order. Commands that only change state answer with null.
 */
#include "commands/record_types.hpp"
#include "commands/register_commands.hpp"
#include "infrastructure/secrets_vault.hpp"

namespace tessak {

void register_vault_commands(CommandRegistry& registry) {
  registry.add<"init_vault">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    TRY_STATUS(init_vault(*context.state.db.lock(), context.state.vault_key, args["master"_arg]));
    return nullptr;
  });
  registry.add<"unlock_vault">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    return TRY(unlock_vault(*context.state.db.lock(), context.state.vault_key, args["master"_arg]));
  });
  registry.add<"lock_vault">([](const auto&, CommandContext& context) -> Result<json::Json> {
    // The in-memory key is cleared first and the active workspace is then refreshed. The refresh
    // result is discarded, so lock_vault answers null even when the refresh fails.
    clear_vault_key(context.state.vault_key);
    (void)context.state.active_workspace.refresh();
    return nullptr;
  });
  registry.add<"vault_exists">([](const auto&, CommandContext& context) -> Result<json::Json> {
    return TRY(vault_exists(*context.state.db.lock()));
  });

  registry.add<"list_secrets">([](const auto&, CommandContext& context) -> Result<json::Json> {
    // One call takes both locks, database before vault key, rather than locking each separately.
    auto locks = context.state.lock_db_then_vault_key();
    return json::write(TRY(list_secrets(*locks.db, *locks.vault_key)));
  });
  registry.add<"save_secret">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    auto locks = context.state.lock_db_then_vault_key();
    TRY_STATUS(save_secret(*locks.db, *locks.vault_key, args["secret"_arg]));
    return nullptr;
  });
  registry.add<"delete_secret">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    // Deleting a secret needs only the database, not the vault key, so it works while the vault is
    // locked.
    TRY_STATUS(delete_secret(*context.state.db.lock(), args["id"_arg]));
    return nullptr;
  });
}

}  // namespace tessak
