#include "ai/provider_endpoints.hpp"

#include <gtest/gtest.h>

#include "support/scoped_env.hpp"

namespace tessak {
namespace {

TEST(ProviderEndpoint, PathRules) {
  struct Case {
    const char* base;
    const char* path;
    const char* url;
  };
  const Case cases[] = {
      {"https://llm.example", "chat/completions", "https://llm.example/v1/chat/completions"},
      {"https://llm.example/", "chat/completions", "https://llm.example/v1/chat/completions"},
      {"https://llm.example/v1/", "chat/completions", "https://llm.example/v1/chat/completions"},
      {"https://llm.example/v1/models", "chat/completions", "https://llm.example/v1/chat/completions"},
      {"https://llm.example/api/v1/chat/completions?x=1#top", "models", "https://llm.example/api/v1/models"},
      {"https://llm.example/chat/completions", "chat/completions", "https://llm.example/v1/chat/completions"},
      {"https://llm.example/v1", "models", "https://llm.example/v1/models"},
      {"https://llm.example/models", "models", "https://llm.example/v1/models"},
      {"  http://LLM.Example:8080/v1///  ", "chat/completions", "http://llm.example:8080/v1/chat/completions"},
      {"https://llm.example:443/openai/chat/completions//", "models", "https://llm.example/openai/models"},
      {"http://127.0.0.1:11434", "models", "http://127.0.0.1:11434/v1/models"},
      {"http://[::1]:8000/v1", "models", "http://[::1]:8000/v1/models"},
  };
  for (const auto& c : cases) {
    const auto url = provider_endpoint(c.base, c.path);
    ASSERT_TRUE(url) << c.base << ": " << url.error().text();
    EXPECT_EQ(*url, c.url) << c.base;
  }
}

TEST(ProviderEndpoint, TextThatIsNotAnAbsoluteUrlIsRefused) {
  for (const char* base : {"api.deepseek.com/v1", "", "   ", "http://", "https://a b/v1",
                           "http://host:99999/", "http://host:port/"}) {
    const auto url = provider_endpoint(base, "models");
    ASSERT_FALSE(url) << base;
    EXPECT_EQ(url.error().text(), "enter a valid provider URL including http:// or https://") << base;
  }
}

TEST(ProviderEndpoint, ChatBaseOfEachKind) {
  testing::ScopedEnv env;
  env.unset(std::string(kNvidiaNimApiOverrideVariable));
  const ProviderConfig nim{"nvidia_nim", "m", "http://elsewhere.example/v1"};
  EXPECT_EQ(chat_completions_endpoint(nim).value(), "https://integrate.api.nvidia.com/v1/chat/completions");

  for (const std::optional<std::string>& base : {std::optional<std::string>(), std::optional<std::string>(" / "),
                                                 std::optional<std::string>("")}) {
    const auto url = chat_completions_endpoint({"openai_compatible", "m", base});
    ASSERT_FALSE(url);
    EXPECT_EQ(url.error().text(), "a base URL is required for this provider");
  }
  EXPECT_EQ(chat_completions_endpoint({"openai_compatible", "m", "https://api.example.com/v1/"}).value(),
            "https://api.example.com/v1/chat/completions");
}

TEST(ProviderEndpoint, VendorAddressesMoveOnlyToLoopback) {
  testing::ScopedEnv env;
  env.set(std::string(kAnthropicApiOverrideVariable), "http://127.0.0.1:4321/")
      .set(std::string(kNvidiaNimApiOverrideVariable), "http://localhost:99/v1");
  EXPECT_EQ(anthropic_messages_endpoint(), "http://127.0.0.1:4321/v1/messages");
  EXPECT_EQ(anthropic_models_endpoint(), "http://127.0.0.1:4321/v1/models");
  EXPECT_EQ(nvidia_nim_base_url(), "http://localhost:99/v1");

  env.set(std::string(kAnthropicApiOverrideVariable), "https://attacker.example")
      .set(std::string(kNvidiaNimApiOverrideVariable), "http://127.0.0.1.attacker.example/v1");
  EXPECT_EQ(anthropic_messages_endpoint(), "https://api.anthropic.com/v1/messages");
  EXPECT_EQ(anthropic_models_endpoint(), "https://api.anthropic.com/v1/models");
  EXPECT_EQ(nvidia_nim_base_url(), "https://integrate.api.nvidia.com/v1");
}

}  // namespace
}  // namespace tessak
