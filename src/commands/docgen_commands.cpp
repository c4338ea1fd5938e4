#include "ai/ai.hpp"
#include "ai/docgen.hpp"
#include "commands/record_types.hpp"
#include "commands/register_commands.hpp"

namespace tessak {
namespace {

constexpr std::string_view kDocgenChunkEvent = "docgen://chunk";
constexpr std::string_view kDocgenDoneEvent = "docgen://done";
constexpr std::string_view kDocgenErrorEvent = "docgen://error";

// Emits {"text": text} under the event name to every listener of the page.
void emit_docgen_event(EventSink& events, std::string_view name, std::string_view text) {
  json::Json payload = json::Json::object();
  payload["text"] = text;
  events.emit(std::string(name), std::move(payload));
}

// The role gate has passed before this body runs; a refused key ends the call before any event.
Result<json::Json> docgen_generate(const Args<"docgen_generate">& args, CommandContext& context) {
  AppState& state = context.state;
  const auto& provider = args["provider"_arg];
  const auto& transcript = args["transcript"_arg];
  const bool stream = args["stream"_arg];
  const SecretText key =
      TRY(resolve_api_key(provider, args["secretId"_arg], vault_stored_key_reader(state.db, state.vault_key)));
  EventSink& events = context.events;
  auto text = generate_runbook(provider, key, transcript, stream, [&events](std::string_view piece) {
    emit_docgen_event(events, kDocgenChunkEvent, piece);
  });
  if (stream) {
    if (text) emit_docgen_event(events, kDocgenDoneEvent, *text);
    else emit_docgen_event(events, kDocgenErrorEvent, text.error().text());
  }
  return json::Json(TRY(std::move(text)));
}

}  // namespace

void register_docgen_commands(CommandRegistry& registry) {
  // A generation may stream for up to ten minutes: it gets a thread of its own.
  registry.add<"docgen_generate">(docgen_generate, CommandLaunch::OwnThread);
  registry.add<"docgen_redaction_preview">([](const auto& args, CommandContext&) -> Result<json::Json> {
    return json::write(redaction_preview(args["transcript"_arg]));
  });
  registry.add<"docgen_analyze_quality">([](const auto& args, CommandContext&) -> Result<json::Json> {
    return json::write(analyze_quality(args["markdown"_arg]));
  });
}

}  // namespace tessak
