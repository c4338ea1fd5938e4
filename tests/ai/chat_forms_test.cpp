#include "ai/chat_forms.hpp"

#include <gtest/gtest.h>

#include "ai/provider_client.hpp"
#include "common/json/parse.hpp"

namespace tessak {
namespace {

const ChatCall kCall{.model = "m-1",
                     .max_tokens = 220,
                     .system = "sys \"q\"",
                     .messages = {{"assistant", "a"}, {"user", "привет\n"}},
                     .stream = false};

TEST(ChatForms, AnthropicMessagesRequest) {
  const auto request = anthropic_messages_request("https://h/v1/messages", SecretText("sk-ant-k"), kCall);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.url, "https://h/v1/messages");
  EXPECT_EQ(request.headers, (HttpHeaders{{"x-api-key", "sk-ant-k"},
                                          {"anthropic-version", "2023-06-01"},
                                          {"content-type", "application/json"}}));
  EXPECT_EQ(request.body,
            R"({"model":"m-1","max_tokens":220,"system":"sys \"q\"","messages":[{"role":"assistant","content":"a"},)"
            R"({"role":"user","content":"привет\n"}],"stream":false})");

  ChatCall thinking = kCall;
  thinking.thinking = json::Json{{"type", "adaptive"}};
  thinking.stream = true;
  thinking.messages = {};
  EXPECT_EQ(anthropic_messages_request("u", SecretText("k"), thinking).body,
            R"({"model":"m-1","max_tokens":220,"thinking":{"type":"adaptive"},"system":"sys \"q\"","messages":[],)"
            R"("stream":true})");
}

TEST(ChatForms, ChatCompletionsRequestSendsAuthorizationOnlyWithAKey) {
  const auto with_key = chat_completions_request("http://h/v1/chat/completions", SecretText(" k "), kCall);
  EXPECT_EQ(with_key.method, "POST");
  EXPECT_EQ(with_key.headers,
            (HttpHeaders{{"content-type", "application/json"}, {"Authorization", "Bearer  k "}}));
  EXPECT_EQ(with_key.body,
            R"({"model":"m-1","messages":[{"role":"system","content":"sys \"q\""},{"role":"assistant","content":"a"},)"
            R"({"role":"user","content":"привет\n"}],"max_tokens":220,"stream":false})");
  const auto without_key = chat_completions_request("http://h/v1/chat/completions", SecretText(), kCall);
  EXPECT_EQ(without_key.headers, (HttpHeaders{{"content-type", "application/json"}}));
}

TEST(ChatForms, ReplyReaders) {
  struct Case {
    const char* reply;
    const char* anthropic;
    const char* chat;
  };
  const Case cases[] = {
      {R"({"content":[{"type":"thinking","thinking":"hm","text":"no"},{"type":"text","text":"a"},)"
       R"({"type":"text","text":"b"}]})",
       "ab", ""},
      {R"({"content":[{"type":"text","text":5},{"type":"text"},{"type":"tool_use"},"x",{"type":"text","text":"c"}]})",
       "c", ""},
      {R"({"content":[]})", "", ""},
      {R"({"content":"text"})", "", ""},
      {R"({"choices":[{"message":{"role":"assistant","content":"hello"}}]})", "", "hello"},
      {R"({"choices":[{"message":{"content":null}}]})", "", ""},
      {R"({"choices":[]})", "", ""},
      {R"({"choices":{"0":{"message":{"content":"x"}}}})", "", "x"},
      {R"([1,2])", "", ""},
  };
  for (const auto& c : cases) {
    const auto reply = json::parse(c.reply).value();
    EXPECT_EQ(anthropic_reply_text(reply), c.anthropic) << c.reply;
    EXPECT_EQ(chat_completions_reply_text(reply), c.chat) << c.reply;
  }
}

TEST(ProviderError, MessageFromTheBody) {
  struct Case {
    long status;
    std::string body;
    const char* text;
  };
  const Case cases[] = {
      {429, R"({"error":{"message":"slow down","type":"rate"}})",
       "network error: provider returned 429 Too Many Requests: slow down"},
      {500, "upstream <b>broke</b>", "network error: provider returned 500 Internal Server Error: upstream <b>broke</b>"},
      {401, R"({"error":"bad key"})", "network error: provider returned 401 Unauthorized: bad key"},
      {400, R"({"error":{"message":7}})", R"(network error: provider returned 400 Bad Request: {"error":{"message":7}})"},
      {404, R"({"error":{"code":1}})", R"(network error: provider returned 404 Not Found: {"error":{"code":1}})"},
      {302, "", "network error: provider returned 302 Found: "},
      {503, std::string("bad \xff byte"), "network error: provider returned 503 Service Unavailable: bad \uFFFD byte"},
      {599, "x", "network error: provider returned 599: x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(provider_error(c.status, c.body).text(), c.text) << c.body;
    EXPECT_EQ(provider_error(c.status, c.body).kind(), ErrorKind::Network);
  }
}

}  // namespace
}  // namespace tessak
