#include "ai/docgen/prompt.hpp"

#include <gtest/gtest.h>

namespace tessak {
namespace {

constexpr std::string_view kStandard =
    "Detail level: STANDARD. Produce a balanced Runbook \u2014 a brief summary, a step-by-step walkthrough "
    "explaining the key commands, important results or gotchas, and a short Result section.";

TranscriptInput transcript(std::vector<DocStep> steps) {
  TranscriptInput t;
  t.title = "Restart nginx";
  t.kind = "ssh";
  t.steps = std::move(steps);
  return t;
}

std::string header(std::string_view language, std::string_view detail, std::size_t steps) {
  return "Session title: Restart nginx\nSession type: ssh\nRequired output language: " + std::string(language) +
         "\n" + std::string(detail) + "\n\nTranscript (" + std::to_string(steps) + " step(s)):\n\n";
}

TEST(RunbookPrompt, SystemPromptIsTwelveLinesWithTheSectionWords) {
  const std::string_view prompt = runbook_system_prompt();
  EXPECT_EQ(std::count(prompt.begin(), prompt.end(), '\n'), 11);
  EXPECT_TRUE(prompt.starts_with("You are a senior DevOps engineer writing operational documentation."));
  EXPECT_TRUE(prompt.ends_with("Respond with the Markdown document only, no preamble."));
  EXPECT_NE(prompt.find("\n\nOUTPUT CONTRACT \u2014 emit these sections"), std::string_view::npos);
  EXPECT_NE(prompt.find("\n5. `## Rollback` \u2014 how to undo this safely (include the commands). If truly nothing "
                        "to undo, say so explicitly under the heading.\n"),
            std::string_view::npos);
  EXPECT_NE(prompt.find("(omit only if there are genuinely none).\n\nRules: every section heading"),
            std::string_view::npos);
}

TEST(RunbookPrompt, UserMessageLaysOutTheStepsExactly) {
  struct Case {
    std::string_view name;
    TranscriptInput input;
    std::string expected;
  };
  TranscriptInput russian_brief = transcript({});
  russian_brief.language = "russian";
  russian_brief.size = "brief";
  TranscriptInput capital_russian = transcript({});
  capital_russian.language = "Russian";
  capital_russian.size = "BRIEF";
  TranscriptInput detailed_ru = transcript({});
  detailed_ru.language = "ru";
  detailed_ru.size = "detailed";
  TranscriptInput redacted = transcript({{"export TOKEN=abc", "AKIAIOSFODNN7EXAMPLE\r\n", std::nullopt}});
  redacted.redact = true;

  const std::vector<Case> cases = {
      {"no steps", transcript({}), header("English", kStandard, 0)},
      {"russian and brief", russian_brief,
       header("Russian",
              "Detail level: BRIEF. Keep the Runbook short \u2014 a one-line summary followed by a compact numbered "
              "list of the step-by-step actions with the exact commands and a tiny note each. Skip long "
              "explanations, full output dumps, and extra sections. Aim for just what an engineer needs to repeat "
              "the procedure.",
              0)},
      {"language and size are exact words", capital_russian, header("English", kStandard, 0)},
      {"detailed", detailed_ru,
       header("English",
              "Detail level: DETAILED. Produce a thorough Runbook \u2014 a summary, prerequisites, a step-by-step "
              "walkthrough that explains what each meaningful command does and why, relevant output excerpts, "
              "notable errors/gotchas, troubleshooting notes, and a clear Result section.",
              0)},
      {"trimming and timestamps",
       transcript({{"  ls -la  ", "done\n\n", std::nullopt}, {"\tuptime\n", "  up 3 days \u00a0", "2026-12-14T19:00:00Z"}}),
       header("English", kStandard, 2) + "--- Step 1 ---\n$ ls -la\ndone\n\n" +
           "--- Step 2 @ 2026-12-14T19:00:00Z ---\n$ uptime\n  up 3 days\n\n"},
      {"redacted before trimming", redacted,
       header("English", kStandard, 1) + "--- Step 1 ---\n$ export TOKEN=[REDACTED]\n[REDACTED]\n\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(runbook_user_message(c.input), c.expected) << c.name;
}

// The title leaves the machine with the steps, so redaction covers it too.
TEST(RunbookPrompt, TheTitleIsRedactedWithTheSteps) {
  TranscriptInput input = transcript({});
  input.title = "Rotate DB_PASSWORD=hunter2 on postgres://app:s3cr3t@db/app";
  const std::string plain = runbook_user_message(input);
  EXPECT_TRUE(plain.starts_with("Session title: Rotate DB_PASSWORD=hunter2 on postgres://app:s3cr3t@db/app\n"));
  input.redact = true;
  const std::string redacted = runbook_user_message(input);
  EXPECT_TRUE(redacted.starts_with("Session title: Rotate DB_PASSWORD=[REDACTED] on postgres://app:[REDACTED]@db/app\n"))
      << redacted;
}

TEST(RunbookPrompt, TokenBudgetByDetailLevelCappedForNvidiaNim) {
  struct Case {
    std::string_view size, kind;
    std::uint32_t tokens;
  };
  for (const Case& c : std::initializer_list<Case>{{"brief", "anthropic", 4000},
                                                   {"standard", "anthropic", 16000},
                                                   {"detailed", "anthropic", 32000},
                                                   {"BRIEF", "openai_compatible", 16000},
                                                   {"detailed", "openai_compatible", 32000},
                                                   {"detailed", "nvidia_nim", 16384},
                                                   {"standard", "nvidia_nim", 16000},
                                                   {"brief", "nvidia_nim", 4000}}) {
    EXPECT_EQ(runbook_max_tokens(c.size, c.kind), c.tokens) << c.size << " " << c.kind;
  }
}

}  // namespace
}  // namespace tessak
