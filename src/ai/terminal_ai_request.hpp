#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/json/read.hpp"

namespace tessak {

// One earlier turn of the assistant's conversation.
struct TerminalAiMessage {
  std::string role;
  std::string content;
};

// A similar past incident from the user's runbooks, sent along as memory.
struct MemoryIncident {
  std::string title;
  std::optional<std::string> date;
  std::string excerpt;
};

// The assistant's question with what the page sends around it.
struct TerminalAiRequest {
  std::string session_title;
  std::string session_kind;
  std::string prompt;
  std::string response_length = "brief";
  std::vector<TerminalAiMessage> history;  // oldest first, without the current question
  std::optional<std::string> request_id;   // absent: the request cannot be stopped
  std::vector<MemoryIncident> memory;      // best first
};

namespace json {
template <>
struct Reader<TerminalAiMessage> {
  static ReadResult<TerminalAiMessage> read(const Value& value);
};
template <>
struct Reader<MemoryIncident> {
  static ReadResult<MemoryIncident> read(const Value& value);
};
template <>
struct Reader<TerminalAiRequest> {
  static ReadResult<TerminalAiRequest> read(const Value& value);
};
}  // namespace json

}  // namespace tessak
