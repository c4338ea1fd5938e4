/*
 * Assembles the JSON body of one runbook request. The Anthropic form puts the system prompt in its
 * own field and asks for adaptive thinking. The other form sends the system prompt as the first
 * chat message.
 */
#include "ai/docgen/runbook_request.hpp"

#include "ai/docgen/prompt.hpp"

namespace tessak {

json::Json runbook_request_body(StreamForm form, std::string_view provider_kind, std::string_view model,
                                const TranscriptInput& transcript, bool stream) {
  // The budget depends on both the detail level and the provider kind, so NVIDIA NIM gets its cap
  // whichever form is used.
  const std::uint32_t max_tokens = runbook_max_tokens(transcript.size, provider_kind);
  const json::Json user = {{"role", "user"}, {"content", runbook_user_message(transcript)}};
  json::Json body = json::Json::object();
  body["model"] = model;
  if (form == StreamForm::Anthropic) {
    body["max_tokens"] = max_tokens;
    body["thinking"] = {{"type", "adaptive"}};
    body["system"] = runbook_system_prompt();
    body["messages"] = json::Json::array({user});
  } else {
    const json::Json system = {{"role", "system"}, {"content", runbook_system_prompt()}};
    body["messages"] = json::Json::array({system, user});
    body["max_tokens"] = max_tokens;
  }
  // The same flag tells the caller whether to read the reply as a stream.
  body["stream"] = stream;
  return body;
}

}  // namespace tessak
