/*
 * Reads one streamed "data:" payload in either wire form, as a piece of text, an end marker or an
 * error. It also pulls a message out of a provider error body. JSON is parsed without exceptions:
 * a payload that does not parse gives an empty StreamPayload, which the stream treats as saying
 * nothing.
 */
#include "ai/docgen/stream_payload.hpp"

#include <nlohmann/json.hpp>

namespace tessak {
namespace {

using Json = nlohmann::json;

// Returns null for a value that is not an object, so chained lookups need no type checks of their
// own.
const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

bool is_text(const Json* value, std::string_view expected) {
  return value && value->is_string() && value->get_ref<const std::string&>() == expected;
}

// The message comes from "error.message" when that is text. When "message" is present but not
// text, the whole payload is used. An "error" that is itself text is used as is; otherwise the
// whole payload is used.
std::string message_of(const Json& object, std::string_view text) {
  if (const Json* error = member(object, "error")) {
    if (const Json* message = member(*error, "message")) {
      return message->is_string() ? message->get<std::string>() : std::string(text);
    }
    return error->is_string() ? error->get<std::string>() : std::string(text);
  }
  return std::string(text);
}

StreamPayload read_anthropic(const Json& event, std::string_view text) {
  StreamPayload out;
  const Json* type = member(event, "type");
  if (is_text(type, "content_block_delta")) {
    const Json* delta = member(event, "delta");
    const Json* piece = delta ? member(*delta, "text") : nullptr;
    // Only text deltas give text; a content_block_delta of any other delta type yields nothing.
    if (delta && delta->is_object() && is_text(member(*delta, "type"), "text_delta") && piece && piece->is_string()) {
      out.text = piece->get<std::string>();
    }
  } else if (is_text(type, "message_stop")) {
    // "message_stop" is the only Anthropic end marker.
    out.finished = true;
  } else if (is_text(type, "error")) {
    out.error = message_of(event, text);
  }
  return out;
}

StreamPayload read_openai_chat(const Json& chunk, std::string_view text) {
  StreamPayload out;
  // A null "error" member is not a failure; only a non-null one is.
  if (const Json* error = member(chunk, "error"); error && !error->is_null()) {
    out.error = message_of(chunk, text);
    return out;
  }
  const Json* choices = member(chunk, "choices");
  // Only the first choice is read.
  if (!choices || !choices->is_array() || choices->empty()) return out;
  const Json& first = (*choices)[0];
  if (const Json* delta = member(first, "delta")) {
    const Json* content = member(*delta, "content");
    if (content && content->is_string()) out.text = content->get<std::string>();
  }
  // Services that speak this form end with "[DONE]"; some stop after the chunk that carries
  // the finish reason, which already says the answer is complete.
  const Json* reason = member(first, "finish_reason");
  // Intermediate chunks carry a null finish_reason, so only a text reason marks the end.
  out.finished = reason && reason->is_string();
  return out;
}

}  // namespace

StreamPayload read_stream_payload(StreamForm form, std::string_view payload) {
  // "[DONE]" is an end marker only in the OpenAI chat form; in the Anthropic form it is just a
  // payload that does not parse.
  if (form == StreamForm::OpenAiChat && payload == "[DONE]") return {.finished = true};
  const Json event = Json::parse(payload, nullptr, false);
  if (event.is_discarded()) return {};
  return form == StreamForm::Anthropic ? read_anthropic(event, payload) : read_openai_chat(event, payload);
}

std::string provider_error_message(std::string_view body) {
  const Json parsed = Json::parse(body, nullptr, false);
  if (parsed.is_discarded()) return std::string(body);
  return message_of(parsed, body);
}

}  // namespace tessak
