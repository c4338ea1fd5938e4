/*
 * Builds the two HTTP request forms of a chat call from one ChatCall and pulls the answer text
 * back out of the parsed JSON replies. Both builders serialize the body compactly, and
 * json_pointer walks a reply path for chat_completions_reply_text to reach the first choice.
 */
#include "ai/chat_forms.hpp"

#include <charconv>

namespace tessak {
namespace {

json::Json message_json(std::string_view role, const std::string& content) {
  json::Json message = json::Json::object();
  message["role"] = role;
  message["content"] = content;
  return message;
}

void add_bearer(HttpRequest& request, const SecretText& key) {
  // An empty key sends no Authorization header at all rather than a bare "Bearer ".
  if (!key.empty()) request.headers.emplace_back("Authorization", "Bearer " + key.str());
}

}  // namespace

HttpRequest anthropic_messages_request(const std::string& endpoint, const SecretText& key, const ChatCall& call) {
  json::Json body = json::Json::object();
  body["model"] = call.model;
  body["max_tokens"] = call.max_tokens;
  if (call.thinking) body["thinking"] = *call.thinking;
  body["system"] = call.system;
  json::Json messages = json::Json::array();
  for (const auto& message : call.messages) messages.push_back(message_json(message.role, message.content));
  body["messages"] = std::move(messages);
  body["stream"] = call.stream;
  return {.method = "POST",
          .url = endpoint,
          .headers = {{"x-api-key", key.str()},
                      {"anthropic-version", "2023-06-01"},
                      {"content-type", "application/json"}},
          .body = json::to_compact(body)};
}

HttpRequest chat_completions_request(const std::string& endpoint, const SecretText& key, const ChatCall& call) {
  json::Json body = json::Json::object();
  body["model"] = call.model;
  json::Json messages = json::Json::array();
  // The system prompt travels as the first message because this form has no separate system
  // member.
  messages.push_back(message_json("system", call.system));
  for (const auto& message : call.messages) messages.push_back(message_json(message.role, message.content));
  body["messages"] = std::move(messages);
  body["max_tokens"] = call.max_tokens;
  body["stream"] = call.stream;
  HttpRequest request{.method = "POST",
                      .url = endpoint,
                      .headers = {{"content-type", "application/json"}},
                      .body = json::to_compact(body)};
  add_bearer(request, key);
  return request;
}

const json::Value* json_pointer(const json::Value& value, std::string_view pointer) {
  const json::Value* at = &value;
  while (!pointer.empty()) {
    if (!pointer.starts_with('/')) return nullptr;
    pointer.remove_prefix(1);
    // find returns npos when no further '/' follows, and min turns that into the rest of the
    // pointer as the last token.
    const auto end = std::min(pointer.find('/'), pointer.size());
    const std::string_view token = pointer.substr(0, end);
    pointer.remove_prefix(end);
    if (at->is_object()) {
      at = at->find(token);
    } else if (at->is_array()) {
      std::size_t index = 0;
      const auto [rest, error] = std::from_chars(token.data(), token.data() + token.size(), index);
      // Array indexes must be plain decimal digits with no leading zero and within range:
      // "/choices/0" passes, while "01", "-1", "1x" or an empty token all give null.
      if (error != std::errc() || rest != token.data() + token.size() || token.empty() ||
          (token.size() > 1 && token.front() == '0') || index >= at->items.size())
        return nullptr;
      at = &at->items[index];
    } else {
      return nullptr;
    }
    // A missing object member also ends the walk with null.
    if (!at) return nullptr;
  }
  return at;
}

std::string anthropic_reply_text(const json::Value& reply) {
  // Blocks of any other type are skipped, and text blocks are joined with nothing between them.
  const json::Value* content = reply.is_object() ? reply.find("content") : nullptr;
  if (!content || !content->is_array()) return {};
  std::string answer;
  for (const auto& block : content->items) {
    if (!block.is_object()) continue;
    const json::Value* type = block.find("type");
    const json::Value* text = block.find("text");
    if (type && type->is_string() && type->text == "text" && text && text->is_string()) answer += text->text;
  }
  return answer;
}

std::string chat_completions_reply_text(const json::Value& reply) {
  // For {"choices":[{"message":{"content":"hi"}}]} this yields "hi"; a missing or non-string
  // content gives the empty text.
  const json::Value* content = json_pointer(reply, "/choices/0/message/content");
  return content && content->is_string() ? content->text : std::string();
}

}  // namespace tessak
