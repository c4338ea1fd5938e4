// tessak-label: threaded

// Send preview and quality analysis through the test host, as the Auto-Documentation dialog
// calls them.
#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "support/testhost_process.hpp"

namespace tessak {
namespace {

using tessak::testing::TempDir;
using tessak::testing::TesthostProcess;

class DocgenTesthost : public ::testing::Test {
 protected:
  TempDir dir_;
  TesthostProcess host_{tessak::testing::isolated_environment(dir_)};
};

TEST_F(DocgenTesthost, PreviewShowsTheStepsAsTheyWouldBeSent) {
  struct Case {
    std::string_view name;
    std::string transcript;
    std::string answer;
  };
  const std::string github = "ghp_0123456789abcdefghijklmnopqrstuvwxyz";
  const std::vector<Case> cases = {
      {"redaction off leaves everything",
       R"({"title":"t","kind":"local","steps":[{"command":"  export TOKEN=abc ","output":"ok\r\n","timestamp":"2026-12-14T19:00:00Z"},{"command":"ls","output":""}]})",
       R"({"steps":[{"command":"  export TOKEN=abc ","output":"ok\r\n","timestamp":"2026-12-14T19:00:00Z"},{"command":"ls","output":"","timestamp":null}],"redactions":[],"redacted":false})"},
      {"counts of every kind added over steps and fields",
       R"({"title":"t","kind":"ssh","redact":true,"language":null,"size":"brief","extra":1,"steps":[)"
       R"({"command":"curl -H 'Authorization: Bearer x' -u )" + github + R"(","output":"AKIAIOSFODNN7EXAMPLE\r\nxoxb-1-2-3\r\n"},)"
       R"({"command":"echo eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln sk-ant-api03-x","output":")" + github +
       R"(\nsk-abcdefghijklmnopqrstuvwxyz AIzaSyA-abcdefghijklmnopqrstuvwxyz1\n-----BEGIN EC PRIVATE KEY-----\nMHcCAQ\n-----END EC PRIVATE KEY-----\nPASSWORD =\u00a0hunter2"}]})",
       R"({"steps":[{"command":"curl -H 'Authorization: Bearer [REDACTED]' -u [REDACTED]","output":"[REDACTED]\n[REDACTED]\n","timestamp":null},)"
       R"({"command":"echo [REDACTED] [REDACTED]","output":"[REDACTED]\n[REDACTED] [REDACTED]\n[REDACTED]\nPASSWORD =\u00a0[REDACTED]","timestamp":null}],)"
       R"("redactions":[{"kind":"anthropic_key","count":1},{"kind":"assignment","count":2},{"kind":"aws_access_key","count":1},)"
       R"({"kind":"github_token","count":2},{"kind":"google_api_key","count":1},{"kind":"jwt","count":1},{"kind":"openai_key","count":1},)"
       R"({"kind":"private_key","count":1},{"kind":"slack_token","count":1}],"redacted":true})"},
      {"two tokens of one kind in two steps",
       R"({"title":"t","kind":"k","redact":true,"steps":[{"command":"a","output":")" + github + R"("},{"command":"b","output":")" +
           github + R"("}]})",
       R"({"steps":[{"command":"a","output":"[REDACTED]","timestamp":null},{"command":"b","output":"[REDACTED]","timestamp":null}],)"
       R"("redactions":[{"kind":"github_token","count":2}],"redacted":true})"},
  };
  for (const Case& c : cases) {
    const auto reply = host_.call("docgen_redaction_preview", R"({"transcript":)" + c.transcript + "}");
    ASSERT_TRUE(reply.ok) << c.name << ": " << reply.raw;
    EXPECT_EQ(reply.value, nlohmann::ordered_json::parse(c.answer)) << c.name;
  }
}

// What a test run, a password change or a deployment prints stays readable in the preview; the
// credentials around it go.
TEST_F(DocgenTesthost, PreviewKeepsOrdinaryOutputAndHidesCredentials) {
  using Json = nlohmann::ordered_json;
  const std::string ordinary =
      "--- PASS: TestLoadConfig (0.02s)\nPASS: tests/test-base64\n"
      "passwd: all authentication tokens updated successfully.\n"
      "WARNING! Using --password via the CLI is insecure. Use --password-stdin.\n"
      "ffmpeg -i clip.mov -pass 2 -b:v 1M clip.webm\n"
      "      SMTP_PASSWORD:  <set to the key 'smtp' in secret 'mail-creds'>  Optional: false\n"
      "existingSecret: mysql-auth\nAPI_TOKEN=${API_TOKEN} ./start.sh";
  const Json steps = Json::array({
      Json{{"command", "make check"}, {"output", ordinary}},
      Json{{"command", "echo 'Rt0ken' | sudo -S systemctl restart app"},
           {"output", "requirepass r3dis-pw\nENCRYPTION_KEY = \"kq83nd\"\n{\"auths\":{\"r.example\":{\"auth\":\"Ym9iOlMzY3JldA==\"}}}"}},
  });
  const Json transcript{{"title", "t"}, {"kind", "local"}, {"redact", true}, {"steps", steps}};
  const auto reply = host_.call("docgen_redaction_preview", Json{{"transcript", transcript}}.dump());
  ASSERT_TRUE(reply.ok) << reply.raw;
  const Json expected_steps = Json::array({
      Json{{"command", "make check"}, {"output", ordinary}, {"timestamp", nullptr}},
      Json{{"command", "echo '[REDACTED]' | sudo -S systemctl restart app"},
           {"output", "requirepass [REDACTED]\nENCRYPTION_KEY = \"[REDACTED]\"\n{\"auths\":{\"r.example\":{\"auth\":\"[REDACTED]\"}}}"},
           {"timestamp", nullptr}},
  });
  EXPECT_EQ(reply.value,
            (Json{{"steps", expected_steps}, {"redactions", Json::array({Json{{"kind", "assignment"}, {"count", 4}}})},
                  {"redacted", true}}));
}

TEST_F(DocgenTesthost, PreviewRefusesAnIncompleteTranscript) {
  struct Case {
    std::string args, error;
  };
  for (const Case& c : std::initializer_list<Case>{
           {R"({})", "invalid args `transcript` for command `docgen_redaction_preview`: command "
                     "docgen_redaction_preview missing required key transcript"},
           {R"({"transcript":{"title":"t","kind":"k"}})",
            "invalid args `transcript` for command `docgen_redaction_preview`: missing field `steps`"},
           {R"({"transcript":{"title":"t","kind":"k","steps":[{"command":"ls"}]}})",
            "invalid args `transcript` for command `docgen_redaction_preview`: missing field `output`"},
           {R"({"transcript":{"title":"t","kind":"k","steps":[],"redact":"yes"}})",
            "invalid args `transcript` for command `docgen_redaction_preview`: invalid type: string \"yes\", "
            "expected a boolean"},
       }) {
    EXPECT_EQ(host_.call("docgen_redaction_preview", c.args).error(), c.error) << c.args;
  }
}

TEST_F(DocgenTesthost, QualityReportInItsMemberOrder) {
  const std::string runbook =
      "# Rotate keys\n## Обзор\nWhy.\n## Steps\nList:\n```\nls\n```\n\n\n```\npwd\n```\n\n\n"
      "Then:\n```\nid\n```\n## Result\n## Rollback\n## Checks\n";
  const nlohmann::ordered_json markdown = runbook;
  const auto reply = host_.call("docgen_analyze_quality", R"({"markdown":)" + markdown.dump() + "}");
  ASSERT_TRUE(reply.ok) << reply.raw;
  EXPECT_NE(reply.raw.find(
                R"("value":{"score":79,"presentSections":["summary","steps","result","rollback","checks"],)"
                R"("missingSections":[],"warnings":[],"commandCount":3,"explainedCommandRatio":0.6666667,)"
                R"("possibleSecretLeak":false})"),
            std::string::npos)
      << reply.raw;

  const auto empty = host_.call("docgen_analyze_quality", R"({"markdown":""})");
  EXPECT_NE(empty.raw.find(R"("commandCount":0,"explainedCommandRatio":0.0,"possibleSecretLeak":false)"),
            std::string::npos)
      << empty.raw;
  EXPECT_EQ(host_.call("docgen_analyze_quality", R"({"markdown":5})").error(),
            "invalid args `markdown` for command `docgen_analyze_quality`: invalid type: integer `5`, expected a string");
}

}  // namespace
}  // namespace tessak
