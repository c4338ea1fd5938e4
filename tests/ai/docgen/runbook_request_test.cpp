#include "ai/docgen/runbook_request.hpp"

#include <gtest/gtest.h>

#include "ai/docgen/prompt.hpp"

namespace tessak {
namespace {

TEST(RunbookRequest, BodiesOfBothFormsInTheirMemberOrder) {
  TranscriptInput t;
  t.title = "T";
  t.kind = "local";
  t.size = "detailed";
  const std::string system = json::to_compact(std::string(runbook_system_prompt()));
  const std::string user = json::to_compact(runbook_user_message(t));

  EXPECT_EQ(json::to_compact(runbook_request_body(StreamForm::Anthropic, "anthropic", "claude-x", t, true)),
            R"({"model":"claude-x","max_tokens":32000,"thinking":{"type":"adaptive"},"system":)" + system +
                R"(,"messages":[{"role":"user","content":)" + user + R"(}],"stream":true})");
  EXPECT_EQ(json::to_compact(runbook_request_body(StreamForm::OpenAiChat, "nvidia_nim", "meta/llama", t, false)),
            R"({"model":"meta/llama","messages":[{"role":"system","content":)" + system +
                R"(},{"role":"user","content":)" + user + R"(}],"max_tokens":16384,"stream":false})");
  EXPECT_EQ(runbook_request_body(StreamForm::OpenAiChat, "openai_compatible", "m", t, false)["max_tokens"], 32000);
}

}  // namespace
}  // namespace tessak
