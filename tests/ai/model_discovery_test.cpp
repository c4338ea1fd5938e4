#include "ai/model_discovery.hpp"

#include <gtest/gtest.h>

#include "common/json/parse.hpp"

namespace tessak {
namespace {

TEST(ModelDiscovery, KindFromTheHost) {
  struct Case {
    std::optional<std::string_view> host;
    std::string_view kind;
  };
  const Case cases[] = {
      {"api.anthropic.com", "anthropic"},
      {"eu.api.anthropic.com", "anthropic"},
      {"anthropic.com", "openai_compatible"},
      {"notanthropic.com", "openai_compatible"},
      {"anthropic.com.example", "openai_compatible"},
      {"integrate.api.nvidia.com", "nvidia_nim"},
      {"api.nvidia.com", "openai_compatible"},
      {"127.0.0.1", "openai_compatible"},
      {std::nullopt, "openai_compatible"},
  };
  for (const auto& c : cases) EXPECT_EQ(provider_kind_for_host(c.host), c.kind) << c.host.value_or("(none)");
}

TEST(ModelDiscovery, NamesOfAListing) {
  struct Case {
    const char* reply;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {R"({"data":[{"id":"b"},{"id":"a"},{"id":"b"}]})", {"a", "b"}},
      {R"({"data":[],"models":["x"]})", {}},
      {R"({"models":["x","  ",{"name":"y"},{"id":7,"name":"z"},{"model":" m "},5,null,["w"]]})", {" m ", "x", "y"}},
      {R"({"data":{"id":"a"}})", {}},
      {R"(["a","b"])", {}},
      {R"({"data":[{"name":"B"},{"id":"a","name":"ignored"},"C"]})", {"B", "C", "a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(model_names(json::parse(c.reply).value()), c.names) << c.reply;
}

TEST(ModelDiscovery, KeyComesFromTheFormBeforeTheVault) {
  int vault_reads = 0;
  const StoredKeyReader vault = [&](std::string_view id) -> Result<SecretText> {
    ++vault_reads;
    if (id == "locked") return fail(AppError::locked());
    return SecretText("stored:" + std::string(id));
  };
  EXPECT_EQ(discovery_key(" typed ", "s1", vault).value().str(), " typed ");
  EXPECT_EQ(vault_reads, 0);
  EXPECT_EQ(discovery_key(" \t", " s1", vault).value().str(), "stored: s1");
  EXPECT_EQ(discovery_key("", "locked", vault).error().text(), "vault is locked");
  EXPECT_EQ(vault_reads, 2);
  EXPECT_TRUE(discovery_key("", "  ", vault).value().empty());
  EXPECT_EQ(vault_reads, 2);
}

TEST(ModelDiscovery, AddressRulesComeBeforeAnyRequest) {
  struct Case {
    const char* base;
    const char* error;
  };
  const Case cases[] = {
      {"api.example.com/v1", "enter a valid provider URL including http:// or https://"},
      {"ftp://models.example/v1", "provider URL must use http:// or https://"},
      {"ws://127.0.0.1:1/", "provider URL must use http:// or https://"},
  };
  for (const auto& c : cases) EXPECT_EQ(discover_models(c.base, SecretText()).error().text(), c.error) << c.base;
}

}  // namespace
}  // namespace tessak
