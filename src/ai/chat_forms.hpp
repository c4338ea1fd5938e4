#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json/value.hpp"
#include "common/json/write.hpp"
#include "common/secret_text.hpp"
#include "platform/network.hpp"

namespace tessak {

struct ChatMessage {
  std::string role;  // "user" or "assistant"
  std::string content;
};

// One chat call in the words both request forms share.
struct ChatCall {
  std::string model;
  int max_tokens = 0;
  std::string system;
  std::vector<ChatMessage> messages;
  bool stream = false;
  // The Anthropic member "thinking", sent between "max_tokens" and "system" when present.
  std::optional<json::Json> thinking;
};

// The Anthropic Messages form: POST with "x-api-key", "anthropic-version" and the body
// {model, max_tokens, [thinking], system, messages, stream}.
HttpRequest anthropic_messages_request(const std::string& endpoint, const SecretText& key, const ChatCall& call);

// The OpenAI-style chat-completions form: POST with Authorization only for a key, and the body
// {model, messages (the system prompt first), max_tokens, stream}.
HttpRequest chat_completions_request(const std::string& endpoint, const SecretText& key, const ChatCall& call);

// The answer text of a reply: the "text" blocks of "content" joined, or the first choice's
// message content; the empty text when the reply holds none.
std::string anthropic_reply_text(const json::Value& reply);
std::string chat_completions_reply_text(const json::Value& reply);

// The value at a JSON pointer such as "/choices/0/message/content", or null when the path
// does not exist.
const json::Value* json_pointer(const json::Value& value, std::string_view pointer);

}  // namespace tessak
