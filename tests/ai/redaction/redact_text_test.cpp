#include "ai/redaction/redact_text.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tessak {
namespace {

using Counts = std::vector<RedactionCount>;

struct Case {
  std::string_view name;
  std::string input;
  std::string expected;
  Counts counts;
};

const std::string kAws = "AKIAIOSFODNN7EXAMPLE";
const std::string kGithub = "ghp_" + std::string(36, 'a');

std::vector<Case> cases() {
  return {
      {"empty text", "", "", {}},
      {"plain text", "a", "a", {}},
      {"CR LF becomes LF", "a\r\n", "a\n", {}},
      {"lone CR at the end stays", "a\r", "a\r", {}},
      {"CR LF on every line, final line end kept", "x\r\ny\r\n", "x\ny\n", {}},
      {"token rule takes a key ending in a secret name", "DB_PASSWORD=hunter2", "DB_PASSWORD=[REDACTED]",
       {{"assignment", 1}}},
      {"assignment rule takes a secret name", "PASSWORD=hunter2", "PASSWORD=[REDACTED]", {{"assignment", 1}}},
      {"the rest of the line after the value goes", "export API_KEY=\"two words\"", "export API_KEY=[REDACTED]",
       {{"assignment", 1}}},
      {"bearer scheme stays", "Authorization: Bearer abc.def", "Authorization: Bearer [REDACTED]",
       {{"assignment", 1}}},
      {"basic scheme stays as written", "authorization: basic dXNlcjpwYXNz", "authorization: basic [REDACTED]",
       {{"assignment", 1}}},
      {"blank value is left alone", "password:   ", "password:   ", {}},
      {"already redacted is not counted", "token=[REDACTED]", "token=[REDACTED]", {}},
      {"equals sign before the colon", "url=x password: y", "url=x password: y", {}},
      {"option with a value", "curl --token=abc123 https://x", "curl --token=[REDACTED] https://x",
       {{"assignment", 1}}},
      {"hyphenated option ending in a secret name", "app --db-password=x", "app --db-password=[REDACTED]",
       {{"assignment", 1}}},
      {"quoted token in a JSON line goes whole", "  \"key\": \"" + kGithub + "\",", "  \"key\": [REDACTED]",
       {{"github_token", 1}}},
      {"recognised value after an ordinary key", "AWS_ACCESS_KEY_ID=" + kAws, "AWS_ACCESS_KEY_ID=[REDACTED]",
       {{"aws_access_key", 1}}},
      {"ASCII white space between tokens is kept", "a\t  " + kAws + "  b", "a\t  [REDACTED]  b",
       {{"aws_access_key", 1}}},
      {"vertical tab does not cut tokens", "x\v" + kAws, "x\v" + kAws, {}},
      {"white space before the value is kept, Unicode included", "PASSWORD =\u00a0secret",
       "PASSWORD =\u00a0[REDACTED]", {{"assignment", 1}}},
      {"export prefixes, quotes and hyphens before the key", "  -'export export Secret' : v",
       "  -'export export Secret' : [REDACTED]", {{"assignment", 1}}},
      {"key lower-cased with full Unicode case mapping", "TO\u212AEN=abc", "TO\u212AEN=[REDACTED]",
       {{"assignment", 1}}},
      {"private key block through its END line", "-----BEGIN RSA PRIVATE KEY-----\nMIIEow\nAKIAbody\n"
       "-----END RSA PRIVATE KEY-----\nls",
       "[REDACTED]\nls", {{"private_key", 1}}},
      {"private key without END runs to the end", "x\n-----begin openssh private key-----\nb3Bl password=x\n",
       "x\n[REDACTED]\n", {{"private_key", 1}}},
      {"private key without END and without final line end", "-----BEGIN PRIVATE KEY-----\nMII",
       "[REDACTED]", {{"private_key", 1}}},
      {"private key BEGIN and END on one line", "echo \"-----BEGIN PRIVATE KEY-----MII-----END PRIVATE KEY-----\"\n" +
       kAws, "[REDACTED]\n[REDACTED]", {{"aws_access_key", 1}, {"private_key", 1}}},
      {"public key is not a private key", "-----BEGIN PUBLIC KEY-----\nMII\n-----END PUBLIC KEY-----",
       "-----BEGIN PUBLIC KEY-----\nMII\n-----END PUBLIC KEY-----", {}},
      {"counts sorted by kind", kGithub + "\nPASSWORD=a\n" + kAws + " " + kGithub + "\n",
       "[REDACTED]\nPASSWORD=[REDACTED]\n[REDACTED] [REDACTED]\n",
       {{"assignment", 1}, {"aws_access_key", 1}, {"github_token", 2}}},
  };
}

TEST(RedactText, RewritesLinesByTheFirstRuleThatApplies) {
  for (const Case& c : cases()) {
    const Redaction r = redact_text(c.input);
    EXPECT_EQ(r.text, c.expected) << c.name;
    EXPECT_EQ(r.tally.counts(), c.counts) << c.name;
  }
}

TEST(RedactText, OneLongLineIsScannedWithoutRecursion) {
  std::string line;
  for (int i = 0; i < 100'000; ++i) line += "word " + kAws + " x=y ";
  const Redaction r = redact_text(line);
  EXPECT_EQ(r.tally.counts(), (Counts{{"aws_access_key", 100'000}}));
  EXPECT_EQ(r.text.find(kAws), std::string::npos);
}

}  // namespace
}  // namespace tessak
