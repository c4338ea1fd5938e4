#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ai/chat_forms.hpp"
#include "ai/terminal_ai_request.hpp"

namespace tessak {

extern const std::string_view kCopilotSystemPrompt;

// The text without white space at either end; when more than `limit` characters (Unicode
// scalar values) are left, its first `limit` characters, a line break and "[trimmed]".
std::string clip_text(std::string_view text, std::size_t limit);

// The instruction line and the provider's token limit of an answer length; any value other
// than exactly "normal" or "detailed" acts as "brief".
std::string_view copilot_length_instruction(std::string_view response_length);
int copilot_max_tokens(std::string_view response_length);

// The last 8 turns of the history, then the user message with the session, the answer
// length, the question and up to three memory incidents; every part clipped to its limit so
// the prompt stays bounded whatever the page sends.
std::vector<ChatMessage> build_copilot_prompt(const TerminalAiRequest& request);

}  // namespace tessak
