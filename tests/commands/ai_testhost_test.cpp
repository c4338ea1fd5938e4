// tessak-label: threaded

// The assistant's commands through the test host against fake providers on 127.0.0.1: what
// each kind sends, what it answers, how it fails, and how a waiting request is stopped.
#include <gtest/gtest.h>

#include "common/files.hpp"
#include "support/fake_provider.hpp"
#include "support/member_role.hpp"
#include "support/silent_server.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_process.hpp"

namespace tessak {
namespace {

using tessak::testing::FakeProvider;
using tessak::testing::provider_environment;
using tessak::testing::SilentServer;
using tessak::testing::TempDir;
using tessak::testing::TesthostProcess;

constexpr const char* kSystemPrompt =
    "You are a terminal copilot for a DevOps engineer. Help diagnose the stated problem and suggest safe next "
    "commands. Be very concise by default. Do not claim you ran commands. Prefer shell commands in fenced code "
    "blocks with tiny notes. Warn before destructive commands. Reply in the user's language.";

constexpr auto kStopBound = std::chrono::seconds(10);

// Answers by the first segment of the path: "/r429/…" refuses, "/r500/…" fails with a body
// that is not JSON, "/r302/…" redirects, "/garbled/…" answers a 2xx that is not JSON,
// "/empty/…" lists no model; anything else succeeds in the form its path asks for.
void answer_by_path(const httplib::Request& request, httplib::Response& response) {
  const std::string& path = request.path;
  if (path.starts_with("/r429/")) {
    response.status = 429;
    response.set_content(R"({"error":{"message":"slow down"}})", "application/json");
  } else if (path.starts_with("/r500/")) {
    response.status = 500;
    response.set_content("upstream broke", "text/plain");
  } else if (path.starts_with("/r302/")) {
    response.set_redirect("/v1/chat/completions");
  } else if (path.starts_with("/garbled/")) {
    response.set_content("<html>", "text/html");
  } else if (path.starts_with("/empty/")) {
    response.set_content(R"({"data":[],"models":["x"]})", "application/json");
  } else if (path.ends_with("/v1/messages")) {
    response.set_content(R"({"content":[{"type":"thinking","thinking":"hm"},{"type":"text","text":"a"},)"
                         R"({"type":"text","text":"b"}],"stop_reason":"end_turn"})",
                         "application/json");
  } else if (path.ends_with("/models")) {
    response.set_content(R"({"data":[{"id":"b"},{"id":"a"},{"id":"b"}]})", "application/json");
  } else {
    response.set_content(R"({"choices":[{"message":{"role":"assistant","content":"hi from chat"}}]})",
                         "application/json");
  }
}

std::string secret_json(const std::string& id, const std::string& value_json) {
  return R"({"secret":{"id":")" + id + R"(","name":"n","category":"api_key","value":)" + value_json +
         R"(,"tags":[],"createdAt":"2026-01-01T00:00:00+00:00","updatedAt":"2026-01-01T00:00:00+00:00"}})";
}

std::string ask_args(const std::string& provider, const std::string& secret_id, const std::string& request) {
  return R"({"provider":)" + provider + R"(,"secretId":")" + secret_id + R"(","request":)" + request + "}";
}

std::string openai_provider(const std::string& base) {
  return R"({"kind":"openai_compatible","model":"m","baseUrl":")" + base + R"("})";
}

std::string request_with_id(const std::string& id) {
  return R"({"sessionTitle":"t","sessionKind":"local","prompt":"p","requestId":")" + id + R"("})";
}

constexpr const char* kPlainRequest = R"({"sessionTitle":"t","sessionKind":"local","prompt":"p"})";

class AiTesthost : public ::testing::Test {
 protected:
  TempDir dir_;
  FakeProvider provider_{answer_by_path};
  std::vector<std::string> env_ = [this] {
    auto env = provider_environment(dir_, provider_);
    env.push_back("SHELL=/bin/sh");
    return env;
  }();

  // The vault with the keys the tests use, left unlocked.
  void fill_vault(TesthostProcess& host) {
    ASSERT_TRUE(host.call("init_vault", R"({"master":"pw"})").ok);
    ASSERT_TRUE(host.call("save_secret", secret_json("ant", R"("sk-ant-api03-secret")")).ok);
    ASSERT_TRUE(host.call("save_secret", secret_json("nim", R"("nvapi-1")")).ok);
    ASSERT_TRUE(host.call("save_secret", secret_json("split", R"("sk-ant-x\r\nX-Injected: 1")")).ok);
    ASSERT_TRUE(host.call("save_secret", secret_json("soh", R"("sk-ant-x\u0001y")")).ok);
    ASSERT_TRUE(host.call("save_secret", secret_json("del", R"("sk-ant-x\u007fy")")).ok);
    ASSERT_TRUE(host.call("save_secret", secret_json("esc", R"("key\u001by")")).ok);
  }

  // The local member's role, written into the manifest of the application-data workspace.
  void set_role(const std::string& role) { tessak::testing::start_with_member_role(env_, dir_, role); }
};

TEST_F(AiTesthost, AnthropicSendsTheMessagesForm) {
  TesthostProcess host(env_);
  fill_vault(host);
  const auto reply = host.call(
      "terminal_ai_ask",
      ask_args(R"({"kind":"anthropic","model":"claude-x","baseUrl":"http://ignored.example"})", "ant",
               R"({"sessionTitle":"web-1","sessionKind":"ssh","prompt":"  disk full?  ","responseLength":"normal",)"
               R"("history":[{"role":"user","content":"hi"},{"role":"assistant","content":"hello"}],)"
               R"("memory":[{"title":"Disk","date":"2024-01-02","excerpt":"rm logs"}],"extra":1})"));
  ASSERT_TRUE(reply.ok) << reply.raw;
  EXPECT_EQ(reply.value, "ab");
  const auto seen = provider_.last();
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.path, "/v1/messages");
  EXPECT_EQ(seen.header("x-api-key"), "sk-ant-api03-secret");
  EXPECT_EQ(seen.header("anthropic-version"), "2023-06-01");
  EXPECT_EQ(seen.header("content-type"), "application/json");
  EXPECT_EQ(seen.header("Authorization"), "(none)");
  EXPECT_EQ(seen.body, std::string(R"({"model":"claude-x","max_tokens":500,"system":")") + kSystemPrompt +
                           R"(","messages":[{"role":"user","content":"hi"},{"role":"assistant","content":"hello"},)"
                           R"({"role":"user","content":"Session: web-1 (ssh)\nResponse length: Answer in up to 140 )"
                           R"(words. Include the next commands and short reasons.\n\nProblem/request:\ndisk full?\n\n)"
                           R"(Similar past incidents from this user's runbook memory — if one matches the problem, )"
                           R"(say so and adapt what worked; never invent details beyond these excerpts:\n- Disk )"
                           R"((2024-01-02): rm logs\n"}],"stream":false})");
  EXPECT_EQ(host.finish(), 0);
}

TEST_F(AiTesthost, NvidiaNimUsesItsFixedBaseWithBearerKey) {
  TesthostProcess host(env_);
  fill_vault(host);
  const auto reply = host.call(
      "terminal_ai_ask",
      ask_args(R"({"kind":"nvidia_nim","model":"meta/llama","baseUrl":"http://ignored.example/v1"})", "nim",
               kPlainRequest));
  ASSERT_TRUE(reply.ok) << reply.raw;
  EXPECT_EQ(reply.value, "hi from chat");
  const auto seen = provider_.last();
  EXPECT_EQ(seen.path, "/nim/v1/chat/completions");
  EXPECT_EQ(seen.header("Authorization"), "Bearer nvapi-1");
  EXPECT_EQ(seen.header("content-type"), "application/json");
  EXPECT_EQ(seen.header("x-api-key"), "(none)");
  EXPECT_EQ(seen.body, std::string(R"({"model":"meta/llama","messages":[{"role":"system","content":")") +
                           kSystemPrompt +
                           R"("},{"role":"user","content":"Session: t (local)\nResponse length: Answer in 1-3 short )"
                           R"(bullets, up to 60 words total. Prefer only the next commands.\n\nProblem/request:\np"}],)"
                           R"("max_tokens":220,"stream":false})");
  EXPECT_EQ(host.finish(), 0);
}

TEST_F(AiTesthost, OpenAiCompatibleWithoutKeyNeedsNoVault) {
  TesthostProcess host(env_);
  // No vault at all: a blank secret id takes no key and no lock.
  auto reply = host.call("terminal_ai_ask", ask_args(openai_provider(" " + provider_.url() + "/v1///  "), " ", kPlainRequest));
  ASSERT_TRUE(reply.ok) << reply.raw;
  EXPECT_EQ(reply.value, "hi from chat");
  EXPECT_EQ(provider_.last().path, "/v1/chat/completions");
  EXPECT_EQ(provider_.last().header("Authorization"), "(none)");

  // A secret id that names nothing is the empty key as well, once the vault can be read.
  EXPECT_EQ(host.call("terminal_ai_ask", ask_args(openai_provider(provider_.url()), "nope", kPlainRequest)).error(),
            "vault is locked");
  fill_vault(host);
  reply = host.call("terminal_ai_ask", ask_args(openai_provider(provider_.url()), "nope", kPlainRequest));
  ASSERT_TRUE(reply.ok) << reply.raw;
  EXPECT_EQ(provider_.last().header("Authorization"), "(none)");
  EXPECT_EQ(host.finish(), 0);
}

TEST_F(AiTesthost, FailuresAnswerTheirText) {
  TesthostProcess host(env_);
  fill_vault(host);
  const std::string base = provider_.url();
  struct Case {
    std::string provider;
    std::string secret_id;
    std::string error;
  };
  const Case cases[] = {
      {R"({"kind":"custom","model":"m"})", "", "unknown provider: custom"},
      {R"({"kind":"openai_compatible","model":"m"})", "", "a base URL is required for this provider"},
      {R"({"kind":"openai_compatible","model":"m","baseUrl":" // "})", "", "a base URL is required for this provider"},
      {openai_provider("api.example.com/v1"), "", "enter a valid provider URL including http:// or https://"},
      {openai_provider(base + "/r429/v1"), "", "network error: provider returned 429 Too Many Requests: slow down"},
      {openai_provider(base + "/r500/v1"), "", "network error: provider returned 500 Internal Server Error: upstream broke"},
      {openai_provider(base + "/r302/v1"), "", "network error: provider returned 302 Found: "},
      {R"({"kind":"anthropic","model":"m"})", " ", "no API key configured for the AI provider"},
      {R"({"kind":"anthropic","model":"m"})", "nim",
       "this API key is not an Anthropic key (those start with \"sk-ant-\"). For DeepSeek / OpenAI / Ollama, set the "
       "provider to \"OpenAI-compatible\" in Settings → Auto-documentation."},
      {R"({"kind":"nvidia_nim","model":"m"})", "missing", "no NVIDIA API key configured for this model profile"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host.call("terminal_ai_ask", ask_args(c.provider, c.secret_id, kPlainRequest)).error(), c.error)
        << c.provider;
  }
  // The redirect was answered, not followed.
  for (const auto& seen : provider_.seen()) EXPECT_NE(seen.path, "/v1/chat/completions");

  const auto garbled = host.call("terminal_ai_ask", ask_args(openai_provider(base + "/garbled/v1"), "", kPlainRequest));
  EXPECT_TRUE(garbled.error().starts_with("network error: ")) << garbled.raw;
  const auto refused = host.call("terminal_ai_ask", ask_args(openai_provider("http://127.0.0.1:1/v1"), "", kPlainRequest));
  EXPECT_TRUE(refused.error().starts_with("network error: ")) << refused.raw;

  EXPECT_EQ(host.call("terminal_ai_ask", ask_args(R"({"kind":"anthropic"})", "", kPlainRequest)).error(),
            "invalid args `provider` for command `terminal_ai_ask`: missing field `model`");
  EXPECT_EQ(host.call("terminal_ai_ask", ask_args(openai_provider(base), "", R"({"sessionTitle":"t","prompt":"p"})"))
                .error(),
            "invalid args `request` for command `terminal_ai_ask`: missing field `sessionKind`");
  EXPECT_EQ(host.finish(), 0);
}

// A key with any character that is not valid in a header value never leaves the program and
// is never quoted.
TEST_F(AiTesthost, AKeyThatIsNotAValidHeaderValueIsNeverSent) {
  TesthostProcess host(env_);
  fill_vault(host);
  const auto before = provider_.seen().size();
  const std::string anthropic = R"({"kind":"anthropic","model":"m"})";
  const std::string refused_key = "network error: invalid header value for x-api-key";
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {anthropic, "split", refused_key},
      {anthropic, "soh", refused_key},
      {anthropic, "del", refused_key},
      {openai_provider(provider_.url() + "/v1"), "esc", "network error: invalid header value for Authorization"},
  };
  for (const auto& [provider, secret, error] : cases) {
    EXPECT_EQ(host.call("terminal_ai_ask", ask_args(provider, secret, kPlainRequest)).error(), error) << secret;
  }
  EXPECT_EQ(provider_.seen().size(), before);
  EXPECT_EQ(host.finish(), 0);
  EXPECT_EQ(host.stderr_text().find("sk-ant"), std::string::npos);
}

TEST_F(AiTesthost, LockedVaultAndRoleRefuseFirst) {
  {
    TesthostProcess host(env_);
    fill_vault(host);
    ASSERT_TRUE(host.call("lock_vault").ok);
    EXPECT_EQ(host.call("terminal_ai_ask", ask_args(R"({"kind":"anthropic","model":"m"})", " ", kPlainRequest)).error(),
              "vault is locked");
    // The key is read before the kind is looked at.
    EXPECT_EQ(host.call("terminal_ai_ask", ask_args(R"({"kind":"custom","model":"m"})", "", kPlainRequest)).error(),
              "vault is locked");
    EXPECT_EQ(host.finish(), 0);
  }
  set_role("reader");
  TesthostProcess host(env_);
  EXPECT_EQ(host.call("terminal_ai_ask", ask_args(openai_provider(provider_.url()), "", kPlainRequest)).error(),
            "workspace role Reader cannot open terminal sessions");
  EXPECT_TRUE(provider_.seen().empty());
  EXPECT_EQ(host.finish(), 0);
}

TEST_F(AiTesthost, CancelStopsARequestTheProviderNeverAnswers) {
  SilentServer silent;
  TesthostProcess host(env_);
  const auto ask = host.send("terminal_ai_ask", ask_args(openai_provider(silent.url()), "", request_with_id("r1")));
  ASSERT_TRUE(silent.wait_for_requests(1));
  EXPECT_EQ(host.call("terminal_ai_cancel", R"({"requestId":"r1"})").value, nullptr);
  const auto reply = host.wait_reply(ask, kStopBound);
  EXPECT_EQ(reply.error(), "Request stopped.") << reply.raw;
  EXPECT_TRUE(silent.wait_for_closed(1));
  // Cancelling again, or an id nobody uses, does nothing.
  EXPECT_EQ(host.call("terminal_ai_cancel", R"({"requestId":"r1"})").value, nullptr);
  EXPECT_EQ(host.call("terminal_ai_cancel", R"({"requestId":"unknown"})").value, nullptr);
  EXPECT_EQ(host.finish(), 0);
}

TEST_F(AiTesthost, ReusedIdStopsTheOlderRequestAndKeepsTheNewerCancellable) {
  SilentServer silent;
  TesthostProcess host(env_);
  const auto older = host.send("terminal_ai_ask", ask_args(openai_provider(silent.url()), "", request_with_id("same")));
  ASSERT_TRUE(silent.wait_for_requests(1));
  const auto newer = host.send("terminal_ai_ask", ask_args(openai_provider(silent.url()), "", request_with_id("same")));
  EXPECT_EQ(host.wait_reply(older, kStopBound).error(), "Request stopped.");
  ASSERT_TRUE(silent.wait_for_requests(2));
  // The older request's end left the newer one's entry in place, so it can still be stopped.
  EXPECT_EQ(host.call("terminal_ai_cancel", R"({"requestId":"same"})").value, nullptr);
  EXPECT_EQ(host.wait_reply(newer, kStopBound).error(), "Request stopped.");
  EXPECT_TRUE(silent.wait_for_closed(2));
  EXPECT_EQ(host.finish(), 0);
}

TEST_F(AiTesthost, TwentyWaitingAsksHoldUpNothingElse) {
  SilentServer silent;
  TesthostProcess host(env_);
  std::vector<long> asks;
  for (int i = 0; i < 20; ++i) {
    asks.push_back(host.send("terminal_ai_ask",
                             ask_args(openai_provider(silent.url()), "", request_with_id("w" + std::to_string(i)))));
  }
  // All twenty reach the provider at once: none waits for a pool thread.
  ASSERT_TRUE(silent.wait_for_requests(20));

  const auto ping = host.call("ping_host", R"({"host":"127.0.0.1","port":)" + std::to_string(provider_.port()) + "}");
  ASSERT_TRUE(ping.ok) << ping.raw;
  EXPECT_EQ(ping.value["online"], true);
  EXPECT_EQ(host.call("vault_exists").value, false);
  const auto models = host.call("provider_models_discover",
                                R"({"baseUrl":")" + provider_.url() + R"(","apiKey":"","secretId":""})");
  EXPECT_TRUE(models.ok) << models.raw;
  ASSERT_TRUE(host.call("open_local", R"({"sessionId":"s","cols":80,"rows":24})").ok);
  ASSERT_TRUE(host.call("pty_write", R"({"sessionId":"s","data":"echo mark$((40+2))\n"})").ok);
  std::string output;
  EXPECT_TRUE(host.wait_event("pty://output", [&](const nlohmann::ordered_json& payload) {
                    output += payload["data"].get<std::string>();
                    return output.find("mark42") != std::string::npos;
                  }).has_value());
  EXPECT_EQ(host.call("pty_close", R"({"sessionId":"s"})").value, nullptr);

  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(host.call("terminal_ai_cancel", R"({"requestId":"w)" + std::to_string(i) + R"("})").value, nullptr);
  }
  for (const auto ask : asks) EXPECT_EQ(host.wait_reply(ask, kStopBound).error(), "Request stopped.");
  EXPECT_EQ(host.finish(), 0);
}

TEST_F(AiTesthost, DiscoveryListsModelsOfEachForm) {
  TesthostProcess host(env_);
  const auto discover = [&](const std::string& base, const std::string& key, const std::string& secret_id) {
    return host.call("provider_models_discover",
                     R"({"baseUrl":")" + base + R"(","apiKey":")" + key + R"(","secretId":")" + secret_id + R"("})");
  };
  // A local server with no path and no key: nothing sent but the listing request.
  auto reply = discover(provider_.url(), "  ", "");
  ASSERT_TRUE(reply.ok) << reply.raw;
  EXPECT_EQ(reply.value.dump(), R"({"provider":"openai_compatible","models":["a","b"]})");
  EXPECT_EQ(provider_.last().method, "GET");
  EXPECT_EQ(provider_.last().path, "/v1/models");
  EXPECT_EQ(provider_.last().header("Authorization"), "(none)");

  reply = discover(provider_.url() + "/api/v1/chat/completions?x=1", " typed", "nim");
  ASSERT_TRUE(reply.ok) << reply.raw;
  EXPECT_EQ(provider_.last().path, "/api/v1/models");
  EXPECT_EQ(provider_.last().header("Authorization"), "Bearer  typed");

  EXPECT_EQ(discover("http://console.anthropic.com/whatever", "", "ant").error(), "vault is locked");
  EXPECT_EQ(discover("not a url", "", "ant").error(), "vault is locked");
  fill_vault(host);
  reply = discover("http://console.anthropic.com:8080/whatever", "", "ant");
  ASSERT_TRUE(reply.ok) << reply.raw;
  EXPECT_EQ(reply.value["provider"], "anthropic");
  EXPECT_EQ(provider_.last().path, "/v1/models");
  EXPECT_EQ(provider_.last().header("x-api-key"), "sk-ant-api03-secret");
  EXPECT_EQ(provider_.last().header("anthropic-version"), "2023-06-01");
  EXPECT_EQ(provider_.last().header("Authorization"), "(none)");

  EXPECT_EQ(discover(provider_.url(), "", "ghost").value["provider"], "openai_compatible");
  EXPECT_EQ(provider_.last().header("Authorization"), "(none)");
  EXPECT_EQ(discover(provider_.url() + "/empty", "", "").error(),
            "the provider responded, but did not return any models");
  EXPECT_EQ(discover(provider_.url() + "/r429", "", "").error(),
            "network error: provider returned 429 Too Many Requests: slow down");
  EXPECT_EQ(discover("ftp://" + provider_.url().substr(7), "", "").error(), "provider URL must use http:// or https://");
  EXPECT_EQ(host.finish(), 0);
}

TEST_F(AiTesthost, DiscoveryReadsAStoredKeyOnlyForSecretReaders) {
  set_role("reader");
  TesthostProcess host(env_);
  const std::string base = provider_.url();
  EXPECT_EQ(host.call("provider_models_discover", R"({"baseUrl":")" + base + R"(","apiKey":"","secretId":"ant"})")
                .error(),
            "workspace role Reader cannot use secrets");
  EXPECT_TRUE(provider_.seen().empty());
  // A typed key or none at all reads no secret.
  EXPECT_TRUE(host.call("provider_models_discover", R"({"baseUrl":")" + base + R"(","apiKey":"k","secretId":"ant"})").ok);
  EXPECT_TRUE(host.call("provider_models_discover", R"({"baseUrl":")" + base + R"(","apiKey":"","secretId":""})").ok);
  EXPECT_EQ(host.finish(), 0);
}

}  // namespace
}  // namespace tessak
