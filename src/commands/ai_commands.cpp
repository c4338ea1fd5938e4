#include "ai/ai.hpp"
#include "commands/record_types.hpp"
#include "commands/register_commands.hpp"
#include "common/utf8.hpp"
#include "workspace/workspace.hpp"

namespace tessak {
namespace {

// Removes the request's own registry entry however its call ends; a newer request that reused
// the id keeps its entry.
class RegisteredRequest {
 public:
  RegisteredRequest(Guarded<AiRequestRegistry>& registry, std::string id)
      : registry_(registry), id_(std::move(id)), registration_(registry_.lock()->register_request(id_)) {}
  ~RegisteredRequest() { registry_.lock()->finish(id_, registration_.ticket); }
  RegisteredRequest(const RegisteredRequest&) = delete;
  RegisteredRequest& operator=(const RegisteredRequest&) = delete;

  const CancelToken& cancel() const { return registration_.token; }

 private:
  Guarded<AiRequestRegistry>& registry_;
  std::string id_;
  AiRequestRegistry::Registration registration_;
};

Result<json::Json> terminal_ai_ask(const Args<"terminal_ai_ask">& args, CommandContext& context) {
  AppState& state = context.state;
  const auto& provider = args["provider"_arg];
  const auto& request = args["request"_arg];
  const SecretText key = TRY(resolve_api_key(provider, args["secretId"_arg], vault_stored_key_reader(state.db, state.vault_key)));
  if (!request.request_id) return json::Json(TRY(ask_terminal_copilot(provider, key, request)));
  const RegisteredRequest registered(state.ai_request_cancels, *request.request_id);
  return json::Json(TRY(ask_terminal_copilot(provider, key, request, registered.cancel())));
}

Result<json::Json> provider_models_discover(const Args<"provider_models_discover">& args, CommandContext& context) {
  const std::string& api_key = args["apiKey"_arg];
  const std::string& secret_id = args["secretId"_arg];
  // Only a stored key is a vault secret; reading one takes the same role as every other reader.
  if (is_blank(api_key) && !is_blank(secret_id)) {
    TRY_STATUS(require_role_of(TRY(context.workspace())->role,
                               gate_action(CommandGate::UseSecrets), role_may_operate));
  }
  const SecretText key =
      TRY(discovery_key(api_key, secret_id, vault_stored_key_reader(context.state.db, context.state.vault_key)));
  return json::write(TRY(discover_models(args["baseUrl"_arg], key)));
}

}  // namespace

void register_ai_commands(CommandRegistry& registry) {
  // Provider calls may wait up to ten minutes: each gets a thread of its own.
  registry.add<"terminal_ai_ask">(terminal_ai_ask, CommandLaunch::OwnThread);
  registry.add<"provider_models_discover">(provider_models_discover, CommandLaunch::OwnThread);
  registry.add<"terminal_ai_cancel">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    context.state.ai_request_cancels.lock()->cancel(args["requestId"_arg]);
    return nullptr;
  });
}

}  // namespace tessak
