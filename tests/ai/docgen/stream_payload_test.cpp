#include "ai/docgen/stream_payload.hpp"

#include <gtest/gtest.h>

namespace tessak {
namespace {

struct Case {
  StreamForm form;
  std::string payload;
  std::optional<std::string> text;
  bool finished;
  std::optional<std::string> error;
};

TEST(StreamPayload, ReadsTextEndMarkersAndErrorsOfBothForms) {
  using enum StreamForm;
  const std::vector<Case> cases = {
      {Anthropic, R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Hi"}})", "Hi",
       false, {}},
      {Anthropic, R"({"type":"content_block_delta","delta":{"type":"thinking_delta","thinking":"hm"}})", {}, false,
       {}},
      {Anthropic, R"({"type":"content_block_delta","delta":{"type":"text_delta","text":5}})", {}, false, {}},
      {Anthropic, R"({"type":"ping"})", {}, false, {}},
      {Anthropic, R"({"type":"message_stop"})", {}, true, {}},
      {Anthropic, R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})", {}, false,
       "Overloaded"},
      {Anthropic, R"({"type":"error","error":"busy"})", {}, false, "busy"},
      {Anthropic, R"({"type":"error"})", {}, false, R"({"type":"error"})"},
      {Anthropic, "[DONE]", {}, false, {}},
      {OpenAiChat, R"({"choices":[{"delta":{"content":""}}]})", "", false, {}},
      {OpenAiChat, R"({"choices":[{"delta":{"content":"ab"},"finish_reason":null}]})", "ab", false, {}},
      {OpenAiChat, R"({"choices":[{"delta":{},"finish_reason":"stop"}]})", {}, true, {}},
      {OpenAiChat, R"({"choices":[]})", {}, false, {}},
      {OpenAiChat, "[DONE]", {}, true, {}},
      {OpenAiChat, "not json", {}, false, {}},
      {OpenAiChat, R"({"error":{"message":7}})", {}, false, R"({"error":{"message":7}})"},
      {OpenAiChat, R"({"error":{"message":"quota"}})", {}, false, "quota"},
      {OpenAiChat, R"({"error":null,"choices":[{"delta":{"content":"x"}}]})", "x", false, {}},
  };
  for (const Case& c : cases) {
    const StreamPayload p = read_stream_payload(c.form, c.payload);
    EXPECT_EQ(p.text, c.text) << c.payload;
    EXPECT_EQ(p.finished, c.finished) << c.payload;
    EXPECT_EQ(p.error, c.error) << c.payload;
  }
}

}  // namespace
}  // namespace tessak
