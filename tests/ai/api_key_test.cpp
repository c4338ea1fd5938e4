#include "ai/api_key.hpp"

#include <gtest/gtest.h>

namespace tessak {
namespace {

constexpr const char* kNotAnthropicKey =
    "this API key is not an Anthropic key (those start with \"sk-ant-\"). For DeepSeek / OpenAI / Ollama, set the "
    "provider to \"OpenAI-compatible\" in Settings → Auto-documentation.";

// The vault as a table of stored secrets; an id it does not hold reads as the empty key.
struct StoredKeys {
  std::map<std::string, std::string, std::less<>> secrets;
  std::vector<std::string> reads;
  StoredKeyReader reader() {
    return [this](std::string_view id) -> Result<SecretText> {
      reads.emplace_back(id);
      const auto it = secrets.find(id);
      return it == secrets.end() ? SecretText() : SecretText(it->second);
    };
  }
};

TEST(ResolveApiKey, KeyRulesOfEachKind) {
  StoredKeys vault{{{"ant", "sk-ant-api03-x"}, {"short", "sk-an"}, {"openai", "sk-proj-1"}, {"spaced", " k \t"}}};
  struct Case {
    const char* kind;
    const char* secret_id;
    const char* key;  // nullptr: the error below
    const char* error;
  };
  const Case cases[] = {
      {"anthropic", "ant", "sk-ant-api03-x", nullptr},
      {"anthropic", "   ", nullptr, "no API key configured for the AI provider"},
      {"anthropic", "missing", nullptr, "no API key configured for the AI provider"},
      {"anthropic", "short", nullptr, kNotAnthropicKey},
      {"anthropic", "openai", nullptr, kNotAnthropicKey},
      {"nvidia_nim", "missing", nullptr, "no NVIDIA API key configured for this model profile"},
      {"nvidia_nim", "spaced", " k \t", nullptr},
      {"openai_compatible", "missing", "", nullptr},
      {"openai_compatible", "openai", "sk-proj-1", nullptr},
      {"custom", "missing", "", nullptr},
  };
  for (const auto& c : cases) {
    const auto key = resolve_api_key({c.kind, "m", std::nullopt}, c.secret_id, vault.reader());
    if (c.key) {
      ASSERT_TRUE(key) << c.kind << " " << c.secret_id << ": " << key.error().text();
      EXPECT_EQ(key->str(), c.key);
    } else {
      ASSERT_FALSE(key) << c.kind << " " << c.secret_id;
      EXPECT_EQ(key.error().text(), c.error);
    }
  }
}

TEST(ResolveApiKey, BlankSecretIdOfAnOpenAiProfileNeverTouchesTheVault) {
  StoredKeys vault;
  EXPECT_TRUE(resolve_api_key({"openai_compatible", "m", "http://x"}, " \t ", vault.reader()).value().empty());
  EXPECT_TRUE(vault.reads.empty());
  // The id goes to the vault as given, blanks and all.
  EXPECT_FALSE(resolve_api_key({"nvidia_nim", "m", std::nullopt}, " id ", vault.reader()));
  EXPECT_EQ(vault.reads, std::vector<std::string>{" id "});
}

}  // namespace
}  // namespace tessak
