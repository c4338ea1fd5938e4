#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/json/record.hpp"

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
  // "brief", "normal" or "detailed"; absent reads as empty, which acts as "brief" like every
  // other value.
  std::string response_length;
  std::vector<TerminalAiMessage> history;  // oldest first, without the current question
  std::optional<std::string> request_id;   // absent: the request cannot be stopped
  std::vector<MemoryIncident> memory;      // best first
};

}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<TerminalAiMessage> {
  static constexpr auto record = describe_record<TerminalAiMessage>(
      "TerminalAiMessage", required("role", &TerminalAiMessage::role),
      required("content", &TerminalAiMessage::content));
};
template <>
struct Describe<MemoryIncident> {
  static constexpr auto record = describe_record<MemoryIncident>(
      "MemoryIncident", required("title", &MemoryIncident::title), optional("date", &MemoryIncident::date),
      required("excerpt", &MemoryIncident::excerpt));
};
template <>
struct Describe<TerminalAiRequest> {
  static constexpr auto record = describe_record<TerminalAiRequest>(
      "TerminalAiRequest", required("sessionTitle", &TerminalAiRequest::session_title),
      required("sessionKind", &TerminalAiRequest::session_kind), required("prompt", &TerminalAiRequest::prompt),
      defaulted("responseLength", &TerminalAiRequest::response_length),
      defaulted("history", &TerminalAiRequest::history), optional("requestId", &TerminalAiRequest::request_id),
      defaulted("memory", &TerminalAiRequest::memory));
};
}  // namespace tessak::json
