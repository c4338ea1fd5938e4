#include "commands/register_commands.hpp"
#include "infrastructure/secrets_vault.hpp"

namespace tessak {

void register_vault_commands(CommandRegistry& registry) {
  registry.add_record_type<Secret>("Secret");

  registry.add("init_vault", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    TRY_STATUS(init_vault(*context.state.db.lock(), context.state.vault_key, args.text("master")));
    return nullptr;
  });
  registry.add("unlock_vault", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    return TRY(unlock_vault(*context.state.db.lock(), context.state.vault_key, args.text("master")));
  });
  registry.add("lock_vault", [](const Arguments&, CommandContext& context) -> Result<json::Json> {
    clear_vault_key(context.state.vault_key);
    (void)context.state.active_workspace.refresh();
    return nullptr;
  });
  registry.add("vault_exists", [](const Arguments&, CommandContext& context) -> Result<json::Json> {
    return TRY(vault_exists(*context.state.db.lock()));
  });

  registry.add("list_secrets", [](const Arguments&, CommandContext& context) -> Result<json::Json> {
    auto locks = context.state.lock_db_then_vault_key();
    return json::write(TRY(list_secrets(*locks.db, *locks.vault_key)));
  });
  registry.add("save_secret", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    auto locks = context.state.lock_db_then_vault_key();
    TRY_STATUS(save_secret(*locks.db, *locks.vault_key, args.record<Secret>("secret")));
    return nullptr;
  });
  registry.add("delete_secret", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    TRY_STATUS(delete_secret(*context.state.db.lock(), args.text("id")));
    return nullptr;
  });
}

}  // namespace tessak
