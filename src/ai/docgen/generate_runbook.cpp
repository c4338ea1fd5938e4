/*
 * Generates a runbook from a transcript through the configured provider. generate_runbook picks
 * the stream form from the provider kind and builds the matching request from one shared ChatCall.
 * It then either reads the whole JSON reply or feeds the streamed pieces to a RunbookStream, which
 * passes chunks to the emitter and assembles the final text.
 */
#include "ai/docgen/generate_runbook.hpp"

#include <optional>

#include <fmt/format.h>

#include "ai/chat_forms.hpp"
#include "ai/docgen/prompt.hpp"
#include "ai/provider_client.hpp"
#include "ai/provider_endpoints.hpp"

namespace tessak {
namespace {

ChatCall runbook_call(const ProviderConfig& provider, const TranscriptInput& transcript, bool stream,
                      StreamForm form) {
  ChatCall call{.model = provider.model,
                .max_tokens = static_cast<int>(runbook_max_tokens(transcript.size, provider.kind)),
                .system = std::string(runbook_system_prompt()),
                .messages = {{"user", runbook_user_message(transcript)}},
                .stream = stream};
  // Only the Anthropic form asks for adaptive thinking, because the chat-completions body has no
  // such member.
  if (form == StreamForm::Anthropic) call.thinking = json::Json{{"type", "adaptive"}};
  return call;
}

Result<std::string> read_whole_reply(HttpClient& client, const HttpRequest& request, StreamForm form) {
  const json::Value reply = TRY(send_provider_request(client, request));
  if (form == StreamForm::OpenAiChat) return chat_completions_reply_text(reply);
  const json::Value* stop_reason = json_pointer(reply, "/stop_reason");
  // A refusal stop reason becomes an error instead of returning whatever text the content holds.
  if (stop_reason && stop_reason->is_string() && stop_reason->text == "refusal") {
    return fail(AppError::other("the model declined to generate documentation for this session"));
  }
  return anthropic_reply_text(reply);
}

Result<std::string> read_streamed_reply(HttpClient& client, const HttpRequest& request, StreamForm form,
                                        const ChunkEmitter& emit_chunk) {
  RunbookStream stream(form, emit_chunk);
  const Status sent = stream_provider_request(client, request, [&](std::string_view piece) { return stream.feed(piece); });
  // An error the provider reported inside the stream, or a bound the stream passed, is why
  // reading stopped: it is the answer.
  if (!sent && !stream.stopped_reading()) return fail(sent.error());
  return std::move(stream).finish();
}

}  // namespace

Result<std::string> generate_runbook(const ProviderConfig& provider, const SecretText& key,
                                     const TranscriptInput& transcript, bool stream, const ChunkEmitter& emit_chunk) {
  std::optional<StreamForm> form;
  if (provider.kind == kAnthropicKind) form = StreamForm::Anthropic;
  // NVIDIA NIM shares the chat-completions form, and any other kind gets no form and fails with
  // its name in the message.
  if (provider.kind == kOpenAiCompatibleKind || provider.kind == kNvidiaNimKind) form = StreamForm::OpenAiChat;
  if (!form) return fail(AppError::other(fmt::format("unknown provider: {}", provider.kind)));

  const ChatCall call = runbook_call(provider, transcript, stream, *form);
  HttpRequest request;
  if (*form == StreamForm::Anthropic) {
    request = anthropic_messages_request(anthropic_messages_endpoint(), key, call);
  } else {
    // This endpoint depends on the profile and can fail, while the Anthropic endpoint is fixed.
    request = chat_completions_request(TRY(chat_completions_endpoint(provider)), key, call);
  }
  // The client is made only after the request is built, so an unknown kind or a bad endpoint fails
  // before any client exists.
  auto client = TRY(ai_http_client());
  return stream ? read_streamed_reply(client, request, *form, emit_chunk) : read_whole_reply(client, request, *form);
}

}  // namespace tessak
