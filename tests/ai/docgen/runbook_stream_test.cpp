#include "ai/docgen/runbook_stream.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tessak {
namespace {

using ::testing::ElementsAre;

const std::string kAnthropicBody =
    "event: message_start\n"
    "data: {\"type\":\"message_start\",\"message\":{}}\n\n"
    "event: content_block_delta\n"
    "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"thinking_delta\",\"thinking\":\"hm\"}}\n\n"
    "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"# \xd0\x9e\xd1\x82\"}}\r\n\r\n"
    "event: ping\ndata: {\"type\":\"ping\"}\n\n"
    "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"\xd0\xba\xd0\xb0\xd1\x82\"}}\n\n"
    "data: {\"type\":\"message_stop\"}\n\n";

const std::string kOpenAiBody =
    "data: {\"choices\":[{\"delta\":{\"role\":\"assistant\",\"content\":\"\"}}]}\n\n"
    "data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\n"
    "data: {\"choices\":[{\"delta\":{\"content\":\"b\"},\"finish_reason\":\"stop\"}]}\n\n"
    "data: [DONE]\n\n";

struct Outcome {
  std::vector<std::string> pieces;
  Result<std::string> result;
};

Outcome read(StreamForm form, std::string_view body, std::size_t cut) {
  std::vector<std::string> pieces;
  RunbookStream stream(form, [&](std::string_view t) { pieces.emplace_back(t); });
  if (stream.feed(body.substr(0, cut))) stream.feed(body.substr(cut));
  return {std::move(pieces), std::move(stream).finish()};
}

TEST(RunbookStream, EmitsEveryPieceInOrderWhereverTheBodyIsCut) {
  for (std::size_t cut = 0; cut <= kAnthropicBody.size(); ++cut) {
    const Outcome o = read(StreamForm::Anthropic, kAnthropicBody, cut);
    EXPECT_THAT(o.pieces, ElementsAre("# \xd0\x9e\xd1\x82", "\xd0\xba\xd0\xb0\xd1\x82")) << cut;
    EXPECT_EQ(o.result, "# Откат") << cut;
  }
  for (std::size_t cut = 0; cut <= kOpenAiBody.size(); ++cut) {
    const Outcome o = read(StreamForm::OpenAiChat, kOpenAiBody, cut);
    EXPECT_THAT(o.pieces, ElementsAre("", "a", "b")) << cut;
    EXPECT_EQ(o.result, "ab") << cut;
  }
}

TEST(RunbookStream, ErrorsAndCutOffStreamsFail) {
  const std::string error_event =
      "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"x\"}}\n"
      "event: error\ndata: {\"type\":\"error\",\"error\":{\"type\":\"overloaded_error\",\"message\":\"Overloaded\"}}\n"
      "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"y\"}}\n"
      "data: {\"type\":\"message_stop\"}\n";
  const Outcome failed = read(StreamForm::Anthropic, error_event, 0);
  EXPECT_THAT(failed.pieces, ElementsAre("x"));
  EXPECT_EQ(failed.result.error().text(), "network error: provider reported an error in the stream: Overloaded");

  const Outcome openai_error = read(StreamForm::OpenAiChat, "data: {\"error\":{\"message\":\"quota\"}}\n", 0);
  EXPECT_EQ(openai_error.result.error().text(), "network error: provider reported an error in the stream: quota");

  const std::string cut_off = kAnthropicBody.substr(0, kAnthropicBody.find("data: {\"type\":\"message_stop\"}"));
  const Outcome early = read(StreamForm::Anthropic, cut_off, 0);
  EXPECT_EQ(early.pieces.size(), 2u);
  EXPECT_EQ(early.result.error().text(), "network error: provider stream ended before the runbook was complete");

  // The end marker on a last line without its line feed is never read.
  const Outcome unterminated = read(StreamForm::OpenAiChat, "data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\ndata: [DONE]", 0);
  EXPECT_THAT(unterminated.pieces, ElementsAre("a"));
  EXPECT_FALSE(unterminated.result);
}

}  // namespace
}  // namespace tessak
