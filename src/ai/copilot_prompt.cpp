/*
 * Builds the copilot's chat messages from a terminal AI request and keeps every piece bounded
 * through clip_text. build_copilot_prompt keeps the recent history turns, then appends one user
 * message with the session, the length instruction, the clipped question and the memory block from
 * memory_text. The same length name selects the token limit through copilot_max_tokens.
 * kCopilotSystemPrompt is defined here as the system text.
 */
#include "ai/copilot_prompt.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "common/unicode.hpp"
#include "common/utf8.hpp"

namespace tessak {
namespace {

constexpr std::size_t kHistoryMessages = 8;
constexpr std::size_t kHistoryContentLimit = 1200;
constexpr std::size_t kSessionTitleLimit = 160;
constexpr std::size_t kSessionKindLimit = 40;
constexpr std::size_t kPromptLimit = 2400;
constexpr std::size_t kMemoryIncidents = 3;
constexpr std::size_t kIncidentTitleLimit = 160;
constexpr std::size_t kIncidentDateLimit = 40;
constexpr std::size_t kIncidentExcerptLimit = 500;

constexpr std::string_view kMemoryHeader =
    "\n\nSimilar past incidents from this user's runbook memory — if one matches the problem, say so and adapt what "
    "worked; never invent details beyond these excerpts:\n";

std::string memory_text(const std::vector<MemoryIncident>& memory) {
  std::string lines;
  std::size_t used = 0;
  for (const auto& incident : memory) {
    // Only incidents with a non-blank excerpt count toward the three, so blank ones are skipped
    // without using a slot.
    if (used == kMemoryIncidents) break;
    const std::string_view excerpt = trim_unicode_white_space(incident.excerpt);
    if (excerpt.empty()) continue;
    const std::string date = incident.date ? clip_text(*incident.date, kIncidentDateLimit) : "undated";
    const std::string title = clip_text(trim_unicode_white_space(incident.title), kIncidentTitleLimit);
    lines += fmt::format("- {} ({}): {}\n", title, date, clip_text(excerpt, kIncidentExcerptLimit));
    ++used;
  }
  // When no incident is usable, the whole block is left out, header included.
  return lines.empty() ? std::string() : std::string(kMemoryHeader) + lines;
}

}  // namespace

const std::string_view kCopilotSystemPrompt =
    "You are a terminal copilot for a DevOps engineer. Help diagnose the stated problem and suggest safe next "
    "commands. Be very concise by default. Do not claim you ran commands. Prefer shell commands in fenced code "
    "blocks with tiny notes. Warn before destructive commands. Reply in the user's language.";

std::string clip_text(std::string_view text, std::size_t limit) {
  const std::string_view trimmed = trim_unicode_white_space(text);
  std::size_t at = 0;
  // Each kept character advances by one UTF-8 sequence, and a zero length steps a single byte so
  // the loop always moves forward.
  for (std::size_t kept = 0; kept < limit && at < trimmed.size(); ++kept) {
    const std::size_t length = utf8_sequence_length(trimmed.substr(at));
    at += length == 0 ? 1 : length;
  }
  // Example: with limit 3, "  héllo " trims to "héllo", and the loop keeps "hél" (4 bytes) and
  // returns "hél\n[trimmed]". Text of exactly the limit comes back whole with no marker.
  if (at >= trimmed.size()) return std::string(trimmed);
  return std::string(trimmed.substr(0, at)) + "\n[trimmed]";
}

std::string_view copilot_length_instruction(std::string_view response_length) {
  if (response_length == "normal") return "Answer in up to 140 words. Include the next commands and short reasons.";
  if (response_length == "detailed") return "Answer in up to 320 words. Include a short command plan and key cautions.";
  return "Answer in 1-3 short bullets, up to 60 words total. Prefer only the next commands.";
}

int copilot_max_tokens(std::string_view response_length) {
  if (response_length == "normal") return 500;
  if (response_length == "detailed") return 1100;
  return 220;
}

std::vector<ChatMessage> build_copilot_prompt(const TerminalAiRequest& request) {
  std::vector<ChatMessage> messages;
  const auto& history = request.history;
  // With 11 history turns, first is 3, so turns 3 through 10 are kept.
  const std::size_t first = history.size() > kHistoryMessages ? history.size() - kHistoryMessages : 0;
  for (std::size_t i = first; i < history.size(); ++i) {
    // Any role other than "assistant" is sent as "user", so the provider only ever sees those two
    // roles in the history.
    messages.push_back({history[i].role == "assistant" ? "assistant" : "user",
                        clip_text(history[i].content, kHistoryContentLimit)});
  }
  // The memory block follows the clipped question directly and begins with its own blank lines.
  messages.push_back(
      {"user", fmt::format("Session: {} ({})\nResponse length: {}\n\nProblem/request:\n{}{}",
                           clip_text(request.session_title, kSessionTitleLimit),
                           clip_text(request.session_kind, kSessionKindLimit),
                           copilot_length_instruction(request.response_length), clip_text(request.prompt, kPromptLimit),
                           memory_text(request.memory))});
  return messages;
}

}  // namespace tessak
