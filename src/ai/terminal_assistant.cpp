/*
 * Sends the terminal assistant's one non-streaming chat call and gives a stopped call one uniform
 * answer. The helper rejects unknown provider kinds. It then builds a single `ChatCall` from the
 * request: a token limit from the response length, the fixed system prompt and the built messages.
 * Anthropic goes to its messages endpoint; the OpenAI-compatible and NVIDIA NIM kinds go to a
 * chat-completions endpoint derived from the provider. The public entry turns any failure that
 * comes after the token fires into the stopped text.
 */
#include "ai/terminal_assistant.hpp"

#include <fmt/format.h>

#include "ai/chat_forms.hpp"
#include "ai/copilot_prompt.hpp"
#include "ai/provider_client.hpp"
#include "ai/provider_endpoints.hpp"

namespace tessak {
namespace {

Result<std::string> send_copilot_call(const ProviderConfig& provider, const SecretText& key,
                                      const TerminalAiRequest& request, const CancelToken& cancel) {
  const bool anthropic = provider.kind == kAnthropicKind;
  // Unknown kinds fail before any client is made or request is built.
  if (!anthropic && provider.kind != kOpenAiCompatibleKind && provider.kind != kNvidiaNimKind) {
    return fail(AppError::other(fmt::format("unknown provider: {}", provider.kind)));
  }
  const ChatCall call{.model = provider.model,
                      .max_tokens = copilot_max_tokens(request.response_length),
                      .system = std::string(kCopilotSystemPrompt),
                      .messages = build_copilot_prompt(request),
                      .stream = false};
  if (anthropic) {
    auto client = TRY(ai_http_client());
    auto http_request = anthropic_messages_request(anthropic_messages_endpoint(), key, call);
    // The token travels on the HTTP request, so the send itself can be abandoned partway.
    http_request.cancel = cancel;
    return anthropic_reply_text(TRY(send_provider_request(client, http_request)));
  }
  // Working out the endpoint from the provider can fail, and it is checked before a client is
  // created.
  const auto endpoint = TRY(chat_completions_endpoint(provider));
  auto client = TRY(ai_http_client());
  auto http_request = chat_completions_request(endpoint, key, call);
  http_request.cancel = cancel;
  return chat_completions_reply_text(TRY(send_provider_request(client, http_request)));
}

}  // namespace

Result<std::string> ask_terminal_copilot(const ProviderConfig& provider, const SecretText& key,
                                         const TerminalAiRequest& request, const CancelToken& cancel) {
  auto answer = send_copilot_call(provider, key, request, cancel);
  // A call that failed because it was stopped answers as stopped, whatever stage it was in; one
  // that completed first keeps its own answer.
  if (!answer && cancel.cancelled()) return fail(AppError::other(std::string(kRequestStoppedText)));
  return answer;
}

}  // namespace tessak
