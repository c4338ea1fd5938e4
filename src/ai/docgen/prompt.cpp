/*
 * Builds the two messages of a runbook request and its answer budget. The system prompt is fixed,
 * while the user message is assembled from the transcript: a header naming the title, session
 * kind, output language and detail instruction, then each step as a numbered block. When the
 * transcript asks for redaction, the title, every command and every output pass through
 * redact_text first. The detail level also fixes the token budget, which is capped for NVIDIA NIM.
 */
#include "ai/docgen/prompt.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "ai/redaction/redact_text.hpp"
#include "common/unicode_text.hpp"

namespace tessak {
namespace {

// Headings are given in English and the model is told to translate them, so the section words stay
// the same whichever output language is asked for.
constexpr std::string_view kSystemPrompt =
    "You are a senior DevOps engineer writing operational documentation. You are given a raw transcript of a "
    "terminal session (each step is a command and its output). Produce a clear, well-structured Markdown Runbook "
    "that another engineer could follow.\n"
    "\n"
    "OUTPUT CONTRACT \u2014 emit these sections, each as its own `##` heading, in this order, using exactly these "
    "heading words (translate them into the requested output language, but keep them as the section headings):\n"
    "1. A single `#` title line \u2014 short and specific.\n"
    "2. `## Summary` \u2014 one paragraph: what was done and why.\n"
    "3. `## Steps` \u2014 the procedure, in order. For each meaningful command: the command in a fenced code block, "
    "then one line explaining what it does and why. Skip noise (shell prompts, redraw escape sequences, trivial "
    "keystrokes).\n"
    "4. `## Result` \u2014 the outcome.\n"
    "5. `## Rollback` \u2014 how to undo this safely (include the commands). If truly nothing to undo, say so "
    "explicitly under the heading.\n"
    "6. `## Checks` \u2014 how to verify it worked (commands/observations).\n"
    "7. `## Warnings` \u2014 dangerous or irreversible steps, or risks (omit only if there are genuinely none).\n"
    "\n"
    "Rules: every section heading above MUST be present (do not drop Rollback or Checks). Keep commands in fenced "
    "code blocks. Be accurate to the transcript \u2014 never invent commands that were not run. Some steps are "
    "annotated with the time they ran (after '@', ISO 8601); reference times in prose if useful, but do NOT output "
    "a timeline table \u2014 one is appended automatically. Use the requested output language for all headings and "
    "prose. Respond with the Markdown document only, no preamble.";

// One detail level: the sentence added to the user message and the answer budget that goes with
// it.
struct DetailLevel {
  std::string_view instruction;
  std::uint32_t max_tokens;
};

// Only "brief" and "detailed" are matched exactly. Any other size, "standard" or an unknown or
// misspelled value alike, falls through to the standard level of 16000 tokens.
DetailLevel detail_level(std::string_view size) {
  if (size == "brief") {
    return {"Detail level: BRIEF. Keep the Runbook short \u2014 a one-line summary followed by a compact numbered "
            "list of the step-by-step actions with the exact commands and a tiny note each. Skip long explanations, "
            "full output dumps, and extra sections. Aim for just what an engineer needs to repeat the procedure.",
            4000};
  }
  if (size == "detailed") {
    return {"Detail level: DETAILED. Produce a thorough Runbook \u2014 a summary, prerequisites, a step-by-step "
            "walkthrough that explains what each meaningful command does and why, relevant output excerpts, notable "
            "errors/gotchas, troubleshooting notes, and a clear Result section.",
            32000};
  }
  return {"Detail level: STANDARD. Produce a balanced Runbook \u2014 a brief summary, a step-by-step walkthrough "
          "explaining the key commands, important results or gotchas, and a short Result section.",
          16000};
}

constexpr std::uint32_t kNvidiaNimMaxTokens = 16384;

// Drops trailing white space only, keeping leading indentation of command output. The end of the
// both-sides trim marks where to cut; for example, "  ok\n\n" becomes "  ok". An all-white-space
// text becomes empty.
std::string_view trim_end_white_space(std::string_view text) {
  const std::string_view trimmed = trim_unicode_white_space(text);
  if (trimmed.empty()) return {};
  // The offset of the trimmed view inside `text` plus its length is the end of the kept part,
  // since both views point into the same bytes.
  return text.substr(0, static_cast<std::size_t>(trimmed.data() - text.data()) + trimmed.size());
}

}  // namespace

std::string_view runbook_system_prompt() { return kSystemPrompt; }

std::string runbook_user_message(const TranscriptInput& transcript) {
  // Anything other than exactly "russian", an absent language included, gives English.
  const std::string_view language = transcript.language == "russian" ? "Russian" : "English";
  // The title is typed by the user and leaves the machine like the steps do.
  const std::string title = transcript.redact ? redact_text(transcript.title).text : transcript.title;
  std::string message = fmt::format(
      "Session title: {}\nSession type: {}\nRequired output language: {}\n{}\n\nTranscript ({} step(s)):\n\n",
      title, transcript.kind, language, detail_level(transcript.size).instruction, transcript.steps.size());
  // Steps are numbered from 1 in the order they were recorded.
  std::size_t number = 0;
  for (const DocStep& step : transcript.steps) {
    ++number;
    std::string command = step.command;
    std::string output = step.output;
    if (transcript.redact) {
      command = redact_text(command).text;
      output = redact_text(output).text;
    }
    // A step without a timestamp gets no " @ " marker at all, so the model sees times only where
    // they exist.
    const std::string at = step.timestamp ? " @ " + *step.timestamp : std::string();
    // The command is trimmed on both sides and the output only at its end. Each block ends with a
    // blank line that separates it from the next step.
    fmt::format_to(std::back_inserter(message), "--- Step {}{} ---\n$ {}\n{}\n\n", number, at,
                   trim_unicode_white_space(command), trim_end_white_space(output));
  }
  return message;
}

// The detail level's budget, capped for NVIDIA NIM only. For example, "detailed" gives min(32000,
// 16384) = 16384 there; "brief" stays at 4000 everywhere.
std::uint32_t runbook_max_tokens(std::string_view size, std::string_view provider_kind) {
  const std::uint32_t tokens = detail_level(size).max_tokens;
  return provider_kind == "nvidia_nim" ? std::min(tokens, kNvidiaNimMaxTokens) : tokens;
}

}  // namespace tessak
