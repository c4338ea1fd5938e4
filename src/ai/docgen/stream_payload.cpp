#include "ai/docgen/stream_payload.hpp"

#include "ai/chat_forms.hpp"
#include "ai/provider_client.hpp"
#include "common/json/parse.hpp"

namespace tessak {
namespace {

bool is_text(const json::Value* value, std::string_view expected) {
  return value && value->is_string() && value->text == expected;
}

StreamPayload read_anthropic(const json::Value& event, std::string_view payload) {
  StreamPayload out;
  const json::Value* type = json_pointer(event, "/type");
  if (is_text(type, "content_block_delta")) {
    const json::Value* text = json_pointer(event, "/delta/text");
    if (is_text(json_pointer(event, "/delta/type"), "text_delta") && text && text->is_string()) out.text = text->text;
  } else if (is_text(type, "message_stop")) {
    out.finished = true;
  } else if (is_text(type, "error")) {
    out.error = provider_error_message(payload);
  }
  return out;
}

StreamPayload read_chat_completions(const json::Value& chunk, std::string_view payload) {
  StreamPayload out;
  if (const json::Value* error = json_pointer(chunk, "/error"); error && !error->is_null()) {
    out.error = provider_error_message(payload);
    return out;
  }
  const json::Value* content = json_pointer(chunk, "/choices/0/delta/content");
  if (content && content->is_string()) out.text = content->text;
  // Services that speak this form end with "[DONE]"; some stop after the chunk that carries
  // the finish reason, which already says the answer is complete.
  const json::Value* reason = json_pointer(chunk, "/choices/0/finish_reason");
  out.finished = reason && reason->is_string();
  return out;
}

}  // namespace

StreamPayload read_stream_payload(StreamForm form, std::string_view payload) {
  if (form == StreamForm::OpenAiChat && payload == "[DONE]") return {.finished = true};
  const auto event = json::parse(payload);
  if (!event) return {};
  return form == StreamForm::Anthropic ? read_anthropic(*event, payload) : read_chat_completions(*event, payload);
}

}  // namespace tessak
