#include "commands/register_commands.hpp"
#include "infrastructure/secrets/secret_json.hpp"
#include "infrastructure/secrets/secrets.hpp"
#include "infrastructure/vault/vault.hpp"

namespace tessak {

void register_vault_commands(CommandRegistry& registry) {
  registry.add_record_type<Secret>("Secret");

  registry.add("init_vault", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    TRY_STATUS(init_vault(context.state, args.text("master")));
    return nullptr;
  });
  registry.add("unlock_vault", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    return TRY(unlock_vault(context.state, args.text("master")));
  });
  registry.add("lock_vault", [](const Arguments&, CommandContext& context) -> Result<json::Json> {
    lock_vault(context.state);
    return nullptr;
  });
  registry.add("vault_exists", [](const Arguments&, CommandContext& context) -> Result<json::Json> {
    return TRY(vault_exists(context.state));
  });

  registry.add("list_secrets", [](const Arguments&, CommandContext& context) -> Result<json::Json> {
    return serialize_secrets(TRY(list_secrets(context.state)));
  });
  registry.add("save_secret", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    TRY_STATUS(save_secret(context.state, args.record<Secret>("secret")));
    return nullptr;
  });
  registry.add("delete_secret", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    TRY_STATUS(delete_secret(context.state, args.text("id")));
    return nullptr;
  });
}

}  // namespace tessak
