#include "ai/copilot_prompt.hpp"

#include <gtest/gtest.h>

namespace tessak {
namespace {

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(ClipText, CountsCharactersAfterTrimming) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string clipped;
  };
  const Case cases[] = {
      {"  abc \n", 3, "abc"},
      {"abcd", 3, "abc\n[trimmed]"},
      {"\u00a0\u3000ab\u2003", 2, "ab"},
      {repeat("я", 5), 4, repeat("я", 4) + "\n[trimmed]"},
      {repeat("я", 4), 4, repeat("я", 4)},
      {"🙂🙂x", 2, "🙂🙂\n[trimmed]"},
      {"", 3, ""},
      {"   ", 0, ""},
      {"a", 0, "\n[trimmed]"},
  };
  for (const auto& c : cases) EXPECT_EQ(clip_text(c.text, c.limit), c.clipped) << c.text;
}

TEST(CopilotPrompt, AnswerLengthTable) {
  struct Case {
    const char* length;
    int tokens;
    const char* instruction;
  };
  const Case cases[] = {
      {"brief", 220, "Answer in 1-3 short bullets, up to 60 words total. Prefer only the next commands."},
      {"normal", 500, "Answer in up to 140 words. Include the next commands and short reasons."},
      {"detailed", 1100, "Answer in up to 320 words. Include a short command plan and key cautions."},
      {"Normal", 220, "Answer in 1-3 short bullets, up to 60 words total. Prefer only the next commands."},
      {"", 220, "Answer in 1-3 short bullets, up to 60 words total. Prefer only the next commands."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(copilot_max_tokens(c.length), c.tokens) << c.length;
    EXPECT_EQ(copilot_length_instruction(c.length), c.instruction) << c.length;
  }
}

TEST(CopilotPrompt, KeepsTheLastEightTurnsWithTheirRoles) {
  TerminalAiRequest request{.session_title = "t", .session_kind = "k", .prompt = "p"};
  for (int i = 0; i < 12; ++i) {
    request.history.push_back({i % 3 == 0 ? "system" : (i % 2 ? "assistant" : "user"), "m" + std::to_string(i)});
  }
  request.history[11].content = "  " + repeat("x", 1300) + "  ";
  const auto messages = build_copilot_prompt(request);
  ASSERT_EQ(messages.size(), 9u);
  for (int i = 0; i < 7; ++i) {
    const auto& turn = request.history[4 + i];
    EXPECT_EQ(messages[i].content, turn.content);
    EXPECT_EQ(messages[i].role, turn.role == "assistant" ? "assistant" : "user") << i;
  }
  EXPECT_EQ(messages[7].content, repeat("x", 1200) + "\n[trimmed]");
  EXPECT_EQ(messages[8].role, "user");
}

TEST(CopilotPrompt, UserMessageWithClippedPartsAndNoMemory) {
  const TerminalAiRequest request{.session_title = " " + repeat("T", 170),
                                  .session_kind = "ssh",
                                  .prompt = repeat("q", 3000),
                                  .response_length = "detailed"};
  const auto messages = build_copilot_prompt(request);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].content, "Session: " + repeat("T", 160) + "\n[trimmed] (ssh)\nResponse length: Answer in up to "
                                 "320 words. Include a short command plan and key cautions.\n\nProblem/request:\n" +
                                     repeat("q", 2400) + "\n[trimmed]");

  const TerminalAiRequest exact{.session_title = "a", .session_kind = "local", .prompt = repeat("q", 2400) + "\n"};
  EXPECT_EQ(build_copilot_prompt(exact)[0].content,
            "Session: a (local)\nResponse length: Answer in 1-3 short bullets, up to 60 words total. Prefer only the "
            "next commands.\n\nProblem/request:\n" +
                repeat("q", 2400));
}

TEST(CopilotPrompt, MemoryListsThreeIncidentsWithAnExcerpt) {
  TerminalAiRequest request{.session_title = "a", .session_kind = "b", .prompt = "why?"};
  request.memory = {
      {" Disk full ", "2024-05-01", " cleaned /var/log "},
      {"Blank", "2024-05-02", "  \n "},
      {"No date", std::nullopt, "restarted"},
      {"Blank date", " ", repeat("e", 600)},
      {"Fifth", "2024-05-05", "never listed"},
  };
  const auto content = build_copilot_prompt(request)[0].content;
  EXPECT_EQ(content,
            "Session: a (b)\nResponse length: Answer in 1-3 short bullets, up to 60 words total. Prefer only the next "
            "commands.\n\nProblem/request:\nwhy?\n\nSimilar past incidents from this user's runbook memory — if one "
            "matches the problem, say so and adapt what worked; never invent details beyond these excerpts:\n"
            "- Disk full (2024-05-01): cleaned /var/log\n"
            "- No date (undated): restarted\n"
            "- Blank date (): " +
                repeat("e", 500) + "\n[trimmed]\n");
}

}  // namespace
}  // namespace tessak
