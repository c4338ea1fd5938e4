// tessak-label: threaded

// Runbook generation through the test host against fake providers on 127.0.0.1: the request
// of each form, streamed and buffered answers with their events, and every way a call fails.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/files.hpp"
#include "support/fake_provider.hpp"
#include "support/member_role.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_process.hpp"

namespace tessak {
namespace {

using tessak::testing::app_data_manifest;
using tessak::testing::FakeProvider;
using tessak::testing::provider_environment;
using tessak::testing::set_member_role;
using tessak::testing::TempDir;
using tessak::testing::TesthostProcess;
using Json = nlohmann::ordered_json;

std::string sse(const std::vector<std::string>& payloads, std::string_view line_end = "\n") {
  std::string body;
  for (const auto& p : payloads) body += "data: " + p + std::string(line_end) + std::string(line_end);
  return body;
}

std::string anthropic_delta(const std::string& text) {
  return R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":)" + Json(text).dump() + "}}";
}

std::string chat_delta(const std::string& text) {
  return R"({"choices":[{"index":0,"delta":{"content":)" + Json(text).dump() + "}}]}";
}

// Answers by the model the request names: "ok" succeeds, "error-event" reports an error inside
// the stream, "cut" ends the stream without its end marker, "busy" refuses with 429, "refusal"
// is a model that declines. Streamed bodies go out one byte per write.
// A body of `size` bytes made of `piece` over and over, sent in chunks of unknown total length
// so that nothing announces its size.
void send_repeated(httplib::Response& response, const char* type, std::string head, std::string piece, std::size_t size) {
  response.set_chunked_content_provider(type, [head, piece, size](size_t offset, httplib::DataSink& sink) {
    if (offset >= size) {
      sink.done();
      return true;
    }
    if (offset == 0 && !head.empty()) return sink.write(head.data(), head.size());
    return sink.write(piece.data(), piece.size());
  });
}

// Oversized answers: "huge-error" refuses with a 50 MiB body, "huge-body" answers 20 MiB of JSON
// (announced in its length for the Messages form, chunked for the chat form), "many-values" a
// JSON list of four million numbers in 8 MiB, "long-line" streams one 2 MiB line, "endless"
// streams text until the reader stops (64 MiB at most).
bool answer_oversized(const std::string& model, bool anthropic, httplib::Response& response) {
  constexpr std::size_t kMiB = 1 << 20;
  if (model == "huge-error") {
    response.status = 500;
    // One byte first, so that the cut at 4 KiB falls inside a two-byte character.
    std::string piece;
    for (int i = 0; i < 16 * 1024; ++i) piece += "\u0436";
    send_repeated(response, "text/plain", "a", piece, 50 * kMiB);
  } else if (model == "huge-body" && anthropic) {
    response.set_content(R"({"content":[{"type":"text","text":")" + std::string(20 * kMiB, 'x') + R"("}]})",
                         "application/json");
  } else if (model == "huge-body") {
    send_repeated(response, "application/json", R"({"choices":[{"message":{"content":")", std::string(64 * 1024, 'x'),
                  20 * kMiB);
  } else if (model == "many-values") {
    std::string piece;
    for (int i = 0; i < 32 * 1024; ++i) piece += "0,";
    send_repeated(response, "application/json", "[", piece, 8 * kMiB);
  } else if (model == "long-line") {
    send_repeated(response, "text/event-stream", "data: ", std::string(64 * 1024, 'x'), 2 * kMiB);
  } else if (model == "endless") {
    const std::string line = "data: " + (anthropic ? anthropic_delta(std::string(256 * 1024, 'x'))
                                                    : chat_delta(std::string(256 * 1024, 'x'))) + "\n\n";
    send_repeated(response, "text/event-stream", "", line, 64 * kMiB);
  } else {
    return false;
  }
  return true;
}

void answer_by_model(const httplib::Request& request, httplib::Response& response) {
  const Json body = Json::parse(request.body);
  const bool anthropic = request.path.ends_with("/v1/messages");
  const std::string model = body["model"];
  if (answer_oversized(model, anthropic, response)) return;
  if (model == "busy") {
    response.status = 429;
    response.set_content(R"({"error":{"message":"slow down"}})", "application/json");
    return;
  }
  if (!body["stream"].get<bool>()) {
    if (anthropic) {
      response.set_content(model == "refusal" ? R"({"content":[],"stop_reason":"refusal"})"
                                              : R"({"content":[{"type":"thinking","thinking":"hm"},)"
                                                R"({"type":"text","text":"# Run"},{"type":"text","text":"book"}]})",
                           "application/json");
    } else {
      response.set_content(R"({"choices":[{"message":{"content":"# Chat runbook"}}]})", "application/json");
    }
    return;
  }
  std::string stream;
  if (anthropic) {
    stream = "event: message_start\n" + sse({R"({"type":"message_start","message":{}})",
                                              R"({"type":"content_block_delta","delta":{"type":"thinking_delta","thinking":"hm"}})",
                                              anthropic_delta("# \u041e\u0442"), R"({"type":"ping"})",
                                              anthropic_delta("\u043a\u0430\u0442\n")},
                                             "\r\n");
    if (model == "error-event") stream += "event: error\n" + sse({R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})"});
    stream += sse({anthropic_delta("done")});
    if (model != "cut") stream += sse({R"({"type":"message_delta","delta":{"stop_reason":"end_turn"}})",
                                       R"({"type":"message_stop"})"});
  } else {
    stream = sse({chat_delta(""), chat_delta("a"), chat_delta("\u0416")});
    if (model == "error-event") stream += sse({R"({"error":{"message":"quota"}})"});
    if (model != "cut") stream += sse({R"({"choices":[{"delta":{},"finish_reason":"stop"}]})", "[DONE]"});
  }
  response.set_chunked_content_provider("text/event-stream", [stream](size_t offset, httplib::DataSink& sink) {
    if (offset >= stream.size()) {
      sink.done();
      return true;
    }
    sink.write(stream.data() + offset, 1);
    return true;
  });
}

const std::string kTranscript =
    R"({"title":"Rotate","kind":"ssh","redact":true,"language":"russian","size":"detailed","steps":[)"
    R"({"command":" export TOKEN=abc ","output":"ok\n\n","timestamp":"2026-12-14T19:00:00Z"}]})";

class DocgenGenerateTesthost : public ::testing::Test {
 protected:
  TempDir dir_;
  FakeProvider provider_{answer_by_model};
  std::vector<std::string> env_ = provider_environment(dir_, provider_);

  static std::string args(const std::string& kind, const std::string& model, bool stream,
                          const std::string& secret_id = "ant", const std::string& transcript = kTranscript) {
    return R"({"provider":{"kind":")" + kind + R"(","model":")" + model + R"(","baseUrl":")" + "BASE" +
           R"("},"secretId":")" + secret_id + R"(","transcript":)" + transcript +
           R"(,"stream":)" + (stream ? "true" : "false") + "}";
  }
  std::string with_base(std::string text) const {
    text.replace(text.find("BASE"), 4, provider_.url() + "/v1/");
    return text;
  }

  void unlocked_vault_with_key(TesthostProcess& host) {
    // A later host on the same workspace finds the vault made by an earlier one.
    if (!host.call("init_vault", R"({"master":"pw"})").ok) {
      ASSERT_EQ(host.call("unlock_vault", R"({"master":"pw"})").value, true);
    }
    ASSERT_TRUE(host.call("save_secret",
                          R"({"secret":{"id":"ant","name":"n","category":"api_key","value":"sk-ant-api03-k","tags":[],)"
                          R"("createdAt":"2026-01-01T00:00:00+00:00","updatedAt":"2026-01-01T00:00:00+00:00"}})")
                    .ok);
  }

  static std::vector<std::string> texts(TesthostProcess& host, const std::string& event) {
    std::vector<std::string> out;
    for (const auto& payload : host.events_named(event)) out.push_back(payload["text"]);
    return out;
  }
};

TEST_F(DocgenGenerateTesthost, StreamedAnthropicEmitsEveryPieceThenDone) {
  TesthostProcess host(env_);
  unlocked_vault_with_key(host);
  const auto reply = host.call("docgen_generate", with_base(args("anthropic", "ok", true)));
  ASSERT_TRUE(reply.ok) << reply.raw;
  const std::string answer = "# \u041e\u0442\u043a\u0430\u0442\ndone";
  EXPECT_EQ(reply.value, answer);
  EXPECT_EQ(texts(host, "docgen://chunk"),
            (std::vector<std::string>{"# \u041e\u0442", "\u043a\u0430\u0442\n", "done"}));
  EXPECT_EQ(texts(host, "docgen://done"), std::vector<std::string>{answer});
  EXPECT_TRUE(host.events_named("docgen://error").empty());

  const auto seen = provider_.last();
  EXPECT_EQ(seen.path, "/v1/messages");
  EXPECT_EQ(seen.header("x-api-key"), "sk-ant-api03-k");
  EXPECT_EQ(seen.header("anthropic-version"), "2023-06-01");
  EXPECT_EQ(seen.json()["max_tokens"], 32000);
  EXPECT_EQ(seen.json()["thinking"], Json::parse(R"({"type":"adaptive"})"));
  EXPECT_EQ(seen.json()["stream"], true);
  const std::string message = seen.json()["messages"][0]["content"];
  EXPECT_NE(message.find("Required output language: Russian\nDetail level: DETAILED."), std::string::npos);
  EXPECT_TRUE(message.ends_with("--- Step 1 @ 2026-12-14T19:00:00Z ---\n$ export TOKEN=[REDACTED]\nok\n\n"))
      << message;
  EXPECT_EQ(host.finish(), 0);
}

TEST_F(DocgenGenerateTesthost, StreamedChatFormWithoutKeyEmitsTheEmptyPieceToo) {
  TesthostProcess host(env_);
  const auto reply = host.call("docgen_generate", with_base(args("openai_compatible", "ok", true, "  ")));
  ASSERT_TRUE(reply.ok) << reply.raw;
  EXPECT_EQ(reply.value, "a\u0416");
  EXPECT_EQ(texts(host, "docgen://chunk"), (std::vector<std::string>{"", "a", "\u0416"}));
  EXPECT_EQ(texts(host, "docgen://done"), std::vector<std::string>{"a\u0416"});
  const auto seen = provider_.last();
  EXPECT_EQ(seen.path, "/v1/chat/completions");
  EXPECT_EQ(seen.header("Authorization"), "(none)");
  EXPECT_EQ(seen.json()["messages"][0]["role"], "system");
  EXPECT_EQ(seen.json()["max_tokens"], 32000);
  EXPECT_FALSE(seen.json().contains("thinking"));
  EXPECT_EQ(host.finish(), 0);
}

TEST_F(DocgenGenerateTesthost, BufferedGenerationEmitsNothing) {
  TesthostProcess host(env_);
  unlocked_vault_with_key(host);
  EXPECT_EQ(host.call("docgen_generate", with_base(args("anthropic", "ok", false))).value, "# Runbook");
  EXPECT_EQ(host.call("docgen_generate", with_base(args("nvidia_nim", "ok", false))).value, "# Chat runbook");
  EXPECT_EQ(provider_.last().path, "/nim/v1/chat/completions");
  EXPECT_EQ(provider_.last().json()["max_tokens"], 16384);
  EXPECT_EQ(provider_.last().header("Authorization"), "Bearer sk-ant-api03-k");
  EXPECT_EQ(host.call("docgen_generate", with_base(args("anthropic", "refusal", false))).error(),
            "the model declined to generate documentation for this session");
  EXPECT_EQ(host.call("docgen_generate", with_base(args("anthropic", "busy", false))).error(),
            "network error: provider returned 429 Too Many Requests: slow down");
  for (const char* event : {"docgen://chunk", "docgen://done", "docgen://error"}) {
    EXPECT_TRUE(host.events_named(event).empty()) << event;
  }
  EXPECT_EQ(host.finish(), 0);
}

TEST_F(DocgenGenerateTesthost, StreamedFailuresEndWithOneErrorEvent) {
  struct Case {
    std::string kind, model, error;
    std::size_t chunks;
  };
  const std::vector<Case> cases = {
      {"anthropic", "error-event", "network error: provider reported an error in the stream: Overloaded", 2},
      {"openai_compatible", "error-event", "network error: provider reported an error in the stream: quota", 3},
      {"anthropic", "cut", "network error: provider stream ended before the runbook was complete", 3},
      {"openai_compatible", "cut", "network error: provider stream ended before the runbook was complete", 3},
      {"anthropic", "busy", "network error: provider returned 429 Too Many Requests: slow down", 0},
      {"custom", "ok", "unknown provider: custom", 0},
  };
  for (const Case& c : cases) {
    TesthostProcess host(env_);
    unlocked_vault_with_key(host);
    const auto reply = host.call("docgen_generate", with_base(args(c.kind, c.model, true)));
    EXPECT_EQ(reply.error(), c.error) << c.kind << " " << c.model;
    EXPECT_EQ(host.events_named("docgen://chunk").size(), c.chunks) << c.kind << " " << c.model;
    EXPECT_EQ(texts(host, "docgen://error"), std::vector<std::string>{c.error}) << c.kind << " " << c.model;
    EXPECT_TRUE(host.events_named("docgen://done").empty());
    EXPECT_EQ(host.finish(), 0);
  }
}

// With redaction on, none of the common credentials of a session reaches the provider, in the
// title or in any step.
TEST_F(DocgenGenerateTesthost, RedactedGenerationSendsNoCommonCredential) {
  const std::vector<std::string> secrets = {"pw-in-url", "tok-in-url", "curl-pw", "mysql-pw", "opt-pw", "sshpass-pw",
                                            "opaque-bearer", "json-pw", "aws-secret", "a3ViZS1zZWNyZXQ=",
                                            "sk_live_0123456789abcdefghij", "glpat-0123456789abcdefghij",
                                            "T000/B000/hook", "rails-base", "title-pw", "url#pw", "sSu-pw",
                                            "docker-pw", "yaml-pw", "aws-json-secret",
                                            "LS0tLS1CRUdJTiBQUklWQVRFIEtFWS0t", "redis-pw", "sqlcmd-pw", "ldap-pw",
                                            "smb-pw", "openssl-pw", "htpasswd-pw", "sql-pw", "netrc-pw", "pgpass-pw",
                                            "env-pass", "cookie-sid", "api-key-hdr", "hf_abcdefghijklmnopqrstuvwxyzABCD",
                                            "azure-key=="};
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"psql postgres://app:pw-in-url@db/app", "DATABASE_URL=postgres://app:pw-in-url@db/app"},
      {"git clone https://oauth2:tok-in-url@gitlab.example/g/r.git", ""},
      {"curl -u admin:curl-pw https://x", "> Authorization: Bearer opaque-bearer"},
      {"mysql -uroot -pmysql-pw app", ""},
      {"pg_restore --password opt-pw -d app", ""},
      {"sshpass -p sshpass-pw ssh h", ""},
      {"curl -H 'Authorization: Bearer opaque-bearer' https://api", R"({"user": "bob", "password": "json-pw"})"},
      {"cat ~/.aws/credentials", "[default]\naws_secret_access_key = aws-secret\n"},
      {"kubectl get secret db -o yaml", "apiVersion: v1\ndata:\n  username: a3ViZS1zZWNyZXQ=\nkind: Secret\n"},
      {"export STRIPE=sk_live_0123456789abcdefghij GL=glpat-0123456789abcdefghij", ""},
      {"curl -d 'x' https://hooks.slack.com/services/T000/B000/hook", ""},
      {"SECRET_KEY_BASE=rails-base bin/rails s", ""},
      {"psql postgres://admin:url#pw@db/x", ""},
      {"curl -sSu admin:sSu-pw https://x", ""},
      {"docker login -u bob -p docker-pw registry.example", ""},
      {"cat config.yml", "db_password: yaml-pw\n"},
      {"aws sts get-session-token", R"({"SecretAccessKey": "aws-json-secret"})"},
      {"cat tls.yaml", "  tls.key: LS0tLS1CRUdJTiBQUklWQVRFIEtFWS0t\n"},
      {"redis-cli -a redis-pw ping; sqlcmd -S db -U sa -P sqlcmd-pw", ""},
      {"ldapsearch -x -D cn=admin -w ldap-pw; smbclient //fs/s -U bob%smb-pw", ""},
      {"openssl pkcs12 -export -passout pass:openssl-pw; htpasswd -nb admin htpasswd-pw", ""},
      {"psql -c \"ALTER USER app PASSWORD 'sql-pw'\"", ""},
      {"cat ~/.netrc ~/.pgpass", "machine h login bob password netrc-pw\ndb:5432:*:app:pgpass-pw\n"},
      {"export SMTP_PASS=env-pass", ""},
      {"curl -H 'Cookie: sid=cookie-sid' -H 'X-Api-Key: api-key-hdr' https://x", ""},
      {"HF=hf_abcdefghijklmnopqrstuvwxyzABCD", "AccountName=a;AccountKey=azure-key==;EndpointSuffix=x"},
  };
  Json transcript = {{"title", "Rotate PASSWORD=title-pw"}, {"kind", "ssh"}, {"redact", true}, {"steps", Json::array()}};
  for (const auto& [command, output] : steps) transcript["steps"].push_back({{"command", command}, {"output", output}});
  TesthostProcess host(env_);
  unlocked_vault_with_key(host);
  ASSERT_TRUE(host.call("docgen_generate", with_base(args("anthropic", "ok", false, "ant", transcript.dump()))).ok);
  const std::string sent = provider_.last().body;
  EXPECT_NE(sent.find("Session title: Rotate PASSWORD=[REDACTED]"), std::string::npos) << sent;
  for (const std::string& secret : secrets) EXPECT_EQ(sent.find(secret), std::string::npos) << secret << "\n" << sent;
  EXPECT_EQ(host.finish(), 0);
}

// No answer is kept beyond its bound: the call fails with a network error (streamed calls with
// one "docgen://error"), the error quotes at most a few KiB, and the host answers the next call.
TEST_F(DocgenGenerateTesthost, OversizedAnswersFailWithinTheirBounds) {
  std::string quoted = "a";
  for (int i = 0; i < 2047; ++i) quoted += "\u0436";  // 4095 bytes: the next character would pass 4 KiB
  struct Case {
    std::string kind, model;
    bool stream;
    std::string error;  // the whole error, or its end after the URL
  };
  const std::vector<Case> cases = {
      {"anthropic", "huge-error", false, "network error: provider returned 500 Internal Server Error: " + quoted + "\u2026"},
      {"openai_compatible", "huge-error", true, "network error: provider returned 500 Internal Server Error: " + quoted + "\u2026"},
      {"anthropic", "huge-body", false, "): the body is larger than 16 MiB"},
      {"openai_compatible", "huge-body", false, "): the body is larger than 16 MiB"},
      {"openai_compatible", "many-values", false, "network error: error decoding response body: more than 1000000 values at line 1 column 2000000"},
      {"anthropic", "long-line", true, "network error: a line of the provider's stream is longer than 1 MiB"},
      {"anthropic", "endless", true, "network error: the provider's answer is longer than 16 MiB"},
      {"openai_compatible", "endless", true, "network error: the provider's answer is longer than 16 MiB"},
  };
  TesthostProcess host(env_);
  unlocked_vault_with_key(host);
  for (const Case& c : cases) {
    // Each answer moves megabytes through the reader; under a sanitizer on two cores that takes
    // far longer than a usual reply.
    const auto reply =
        host.wait_reply(host.send("docgen_generate", with_base(args(c.kind, c.model, c.stream))), std::chrono::minutes(3));
    const std::string error = reply.error();
    if (c.error.starts_with("network error: ")) {
      EXPECT_EQ(error, c.error) << c.kind << " " << c.model;
    } else {
      EXPECT_TRUE(error.starts_with("network error: error reading response for url (") && error.ends_with(c.error))
          << c.kind << " " << c.model << ": " << error;
    }
    if (c.stream) {
      EXPECT_EQ(texts(host, "docgen://error").back(), error) << c.kind << " " << c.model;
    }
    EXPECT_EQ(host.call("docgen_generate", with_base(args(c.kind, "ok", false))).ok, true) << c.kind << " " << c.model;
  }
  EXPECT_TRUE(host.events_named("docgen://done").empty());
  EXPECT_EQ(host.finish(), 0);
}

TEST_F(DocgenGenerateTesthost, RefusalsBeforeTheRequestEmitNothing) {
  {
    TesthostProcess host(env_);
    ASSERT_TRUE(host.call("init_vault", R"({"master":"pw"})").ok);
    ASSERT_TRUE(host.call("lock_vault").ok);
    EXPECT_EQ(host.call("docgen_generate", with_base(args("anthropic", "ok", true))).error(), "vault is locked");
    EXPECT_TRUE(host.call("unlock_vault", R"({"master":"pw"})").ok);
    EXPECT_EQ(host.call("docgen_generate", with_base(args("nvidia_nim", "ok", true, " "))).error(),
              "no NVIDIA API key configured for this model profile");
    EXPECT_EQ(host.call("docgen_generate", R"({"provider":{"kind":"anthropic","model":"m"},"secretId":"","stream":true})")
                  .error(),
              "invalid args `transcript` for command `docgen_generate`: command docgen_generate missing required key "
              "transcript");
    EXPECT_TRUE(host.events_named("docgen://error").empty());
    EXPECT_EQ(host.finish(), 0);
  }
  // The local member becomes a reader: the role gate refuses before the key is looked at.
  set_member_role(app_data_manifest(dir_), "reader");
  TesthostProcess host(env_);
  EXPECT_EQ(host.call("docgen_generate", with_base(args("openai_compatible", "ok", true, ""))).error(),
            "workspace role Reader cannot edit the Notebook");
  EXPECT_TRUE(host.events_named("docgen://error").empty());
  EXPECT_EQ(host.finish(), 0);
}

}  // namespace
}  // namespace tessak
