#include "ai/redaction/classify_token.hpp"

#include <gtest/gtest.h>

namespace tessak {
namespace {

struct Case {
  std::string token;
  std::optional<SecretKind> kind;
};

TEST(ClassifyToken, RecognisesPublishedCredentialForms) {
  const std::vector<Case> cases = {
      {"AKIAIOSFODNN7EXAMPLE", SecretKind::AwsAccessKey},
      {"ASIAIOSFODNN7EXAMPLE", SecretKind::AwsAccessKey},
      {"AKIAIOSFODNN7EXAMPLEX", std::nullopt},   // 21 bytes
      {"AKIAiosfodnn7example", std::nullopt},    // lower case after the prefix
      {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln-_", SecretKind::Jwt},
      {"eyJhbGciOiJIUzI1NiJ9..c2lnbmF0dXJl", std::nullopt},  // empty middle part
      {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0", std::nullopt},  // two parts
      {"eyJhbGciOi.eyJzdWIi.c2ln.ZXh0cmE", std::nullopt},    // four parts
      {"eyJhbGc+Oi.eyJzdWIi.c2ln", std::nullopt},           // not base64url
      {"ghp_abcd", SecretKind::GithubToken},
      {"gho_abcd", SecretKind::GithubToken},
      {"ghu_abcd", SecretKind::GithubToken},
      {"ghs_abcd", SecretKind::GithubToken},
      {"ghr_abcd", SecretKind::GithubToken},
      {"github_pat_", SecretKind::GithubToken},  // the prefix alone is already longer than 10 bytes
      {"github_pat_1", SecretKind::GithubToken},
      {"xoxb-123", SecretKind::SlackToken},
      {"xoxp-123", SecretKind::SlackToken},
      {"xapp-123", SecretKind::SlackToken},
      {"xoxe-123", SecretKind::SlackToken},
      {"sk-ant-x", SecretKind::AnthropicKey},
      {"sk-ant-", std::nullopt},  // 7 bytes: never classified
      {"sk-" + std::string(16, 'a'), std::nullopt},
      {"sk-" + std::string(17, 'a'), SecretKind::OpenaiKey},
      {"AIza" + std::string(25, 'b'), std::nullopt},
      {"AIza" + std::string(26, 'b'), SecretKind::GoogleApiKey},
      {"(\"[{`ghp_abcd`}]\");,", SecretKind::GithubToken},
      {"'ghp_'", std::nullopt},  // too short once the quotes are set aside
      {"sk_live_" + std::string(12, 'a'), SecretKind::Assignment},
      {"rk_live_" + std::string(12, 'a'), SecretKind::Assignment},
      {"sk_live_" + std::string(11, 'a'), std::nullopt},  // 19 bytes
      {"sk_test_" + std::string(12, 'a'), std::nullopt},
      {"glpat-" + std::string(14, 'a'), SecretKind::Assignment},
      {"glpat-" + std::string(13, 'a'), std::nullopt},
      {"https://hooks.slack.com/services/T0/B0/x", SecretKind::SlackToken},
      {"\"https://hooks.slack.com/workflows/x\",", SecretKind::SlackToken},
      {"https://hooks.slack.com/", std::nullopt},
      {"https://slack.com/api/chat.postMessage", std::nullopt},
      {"hf_" + std::string(30, 'a'), SecretKind::Assignment},
      {"hf_" + std::string(29, 'a'), std::nullopt},
      {"hf_" + std::string(29, 'a') + "-", std::nullopt},
      {"SG." + std::string(22, 'a') + "." + std::string(43, 'b'), SecretKind::Assignment},
      {"SG." + std::string(40, 'a'), std::nullopt},  // no second part
      {"SG.a.b", std::nullopt},
      {"hvs." + std::string(24, 'a'), SecretKind::Assignment},
      {"hvs." + std::string(23, 'a'), std::nullopt},
      {"shpat_" + std::string(32, 'f'), SecretKind::Assignment},
      {"shpat_" + std::string(31, 'f'), std::nullopt},
      {"pypi-" + std::string(40, 'A'), SecretKind::Assignment},
      {"pypi-" + std::string(39, 'A'), std::nullopt},
      {"dop_v1_" + std::string(32, '0'), SecretKind::Assignment},
      {"dop_v1_" + std::string(31, '0'), std::nullopt},
      {"ya29." + std::string(30, 'a'), SecretKind::Assignment},
      {"ya29." + std::string(29, 'a'), std::nullopt},
      {"npm_" + std::string(36, 'a'), SecretKind::Assignment},
      {"npm_" + std::string(35, 'a'), std::nullopt},
      {"sntrys_eyJpYXQiOjE3MDAwMDAwMDB9_" + std::string(32, 'a'), SecretKind::Assignment},
      {"sntryu_" + std::string(64, 'f'), SecretKind::Assignment},
      {"sntrys_" + std::string(31, 'a'), std::nullopt},
      {"sntrys_eyJpYXQiOjE3MDAwMDAwMDAsInVybCI6Imh0dHBzOi8vc2VudHJ5LmlvIn0=_" + std::string(43, 'a'),
       SecretKind::Assignment},  // the claims' padding before the secret
      {"AGE-SECRET-KEY-1" + std::string(58, 'Q'), SecretKind::Assignment},
      {"AGE-SECRET-KEY-1" + std::string(58, 'B'), std::nullopt},  // not Bech32
      {"age1ql3z7hjy54pw3hyww5ayyfg7zqgvc7w3j2elw8zmrj2kg5sfn9aqmcac8p", std::nullopt},  // a recipient
      {"https://discord.com/api/webhooks/123456789012345678/AbCdEf-Gh", SecretKind::Assignment},
      {"https://discord.com/api/webhooks/", std::nullopt},
      {"discordapp.com/api/webhooks/123456789012345678/AbCdEf-Gh", SecretKind::Assignment},
      {"api.telegram.org/bot123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw/getUpdates", SecretKind::Assignment},
      {"api.telegram.org/file/x", std::nullopt},
      {"https://discord.com/channels/123/456", std::nullopt},
      {"https://api.telegram.org/bot123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw/getMe", SecretKind::Assignment},
      {"123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw", SecretKind::Assignment},
      {"123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PA", std::nullopt},  // 29 after the colon
      {"12345:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw", std::nullopt},   // no bot's number
      {"2024-05-01T12:00:00.000000000000000000000000000000000", std::nullopt},
      {"sk-" + std::string(14, 'a') + "@openssh.com", std::nullopt},  // a security-key algorithm
      {"ordinary", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(classify_token(c.token), c.kind) << c.token;
}

}  // namespace
}  // namespace tessak
