// tessak-label: threaded

#include "runbooks/runbook_entities.hpp"

#include <gtest/gtest.h>

#include "runbooks/runbook_related.hpp"

namespace tessak {
namespace {

using Entities = std::vector<RunbookEntity>;

// Extraction runs on the body alone, with an empty title and no tags, so each case below shows
// only what the text itself yields.
Entities of_body(const std::string& body) { return extract_entities("", {}, body); }

TEST(RunbookEntities, WordsOfTheText) {
  // Each case pairs a body with the exact list expected, compared in order, so these cases also
  // fix the order in which entities are emitted. Values come out lower-cased with the trailing dot
  // trimmed, file names and URLs give no host, and an IPv4 address with any part above 255 gives
  // none at all.
  const std::pair<std::string, Entities> cases[] = {
      {"ssh root@10.0.0.12:22", {{"host", "10.0.0.12"}}},
      {"db01.prod.internal is slow", {{"host", "db01.prod.internal"}}},
      {"edit nginx.conf", {}},
      {"nginx", {{"service", "nginx"}}},
      {"see https://example.com/x", {}},
      {"(OOMKilled) HTTP 502", {{"error", "oomkilled"}, {"error", "502"}}},
      {"1.2.3 and 256.1.1.1 and +1.2.3.4", {{"host", "+1.2.3.4"}}},
      {"255.1.1.1 and 10.0.0.256 and 10.0.0.255", {{"host", "255.1.1.1"}, {"host", "10.0.0.255"}}},
      {"config.yaml, app.example, Web-01.Example.COM.", {{"host", "web-01.example.com"}}},
      {"a|redis=x", {{"service", "redis"}}},
      {"Connection refused by postgres: permission denied",
       {{"service", "postgres"}, {"error", "connection refused"}, {"error", "permission denied"}}},
  };
  // The body goes into the failure message so that a failing case names itself.
  for (const auto& [body, entities] : cases) EXPECT_EQ(of_body(body), entities) << body;
}

TEST(RunbookEntities, CodeLines) {
  // Code comes from fenced blocks or lines starting with "$". Wrappers such as sudo, env, time and
  // nohup and backticks are passed over to reach the command. kubectl's -n and --namespace values
  // become lower-cased ns/ entries, po/ expands to pod/, and svc/Bad_Name is dropped as an invalid
  // kube name. journalctl outside code yields nothing, and neither do ls or ./run.sh.
  const std::pair<std::string, Entities> cases[] = {
      {"```\nkubectl -n payments rollout restart deploy/api\n```",
       {{"kube", "ns/payments"}, {"kube", "deploy/api"}, {"command", "kubectl"}}},
      {"$ sudo systemctl restart nginx", {{"service", "nginx"}, {"command", "systemctl"}}},
      {"$ FOO=1 ./run.sh", {}},
      {"$ ls -la", {}},
      {"journalctl -u x", {}},
      {"$ kubectl get pods --namespace=Kube-System", {{"kube", "ns/kube-system"}, {"command", "kubectl"}}},
      {"$ kubectl logs -n", {{"command", "kubectl"}}},
      {"```\n$ helm upgrade\n# comment\npo/web-1 svc/Bad_Name\n```\ndocker ps", 
       {{"service", "docker"}, {"command", "helm"}, {"kube", "pod/web-1"}}},
      {"```\n`env` TZ=1 time nohup `Terraform` apply\n```", {{"command", "terraform"}}},
  };
  for (const auto& [body, entities] : cases) EXPECT_EQ(of_body(body), entities) << body;
}

// Redis appears in the title, the tags and the body but is listed once, and only twelve of the
// thirteen distinct hosts are kept.
TEST(RunbookEntities, EachPairOnceAndTwelvePerKind) {
  std::string body;
  for (int i = 1; i <= 13; ++i) body += "host" + std::to_string(i) + ".example.com ";
  const auto hosts = extract_entities("Redis down", {"redis"}, body + " redis");
  // 1 service plus 12 hosts makes 13, with the service at index 0 and host12 last, so
  // host13.example.com is the one over the cap.
  ASSERT_EQ(hosts.size(), 13u);
  EXPECT_EQ(hosts[0], (RunbookEntity{"service", "redis"}));
  EXPECT_EQ(hosts[12], (RunbookEntity{"host", "host12.example.com"}));
}

// A kube name here must be lower-case, must not be all digits, and must be under 64 characters.
// Token trimming strips backticks, quotes, brackets and trailing punctuation, and leaves an empty
// string when nothing else remains.
TEST(RunbookEntities, KubeNamesAndTokenTrimming) {
  EXPECT_TRUE(is_valid_kube_name("api-1.v2"));
  EXPECT_FALSE(is_valid_kube_name("123"));
  EXPECT_FALSE(is_valid_kube_name("Api"));
  EXPECT_FALSE(is_valid_kube_name(std::string(64, 'a')));
  EXPECT_EQ(trim_entity_token("`(\"x-y\")`;"), "x-y");
  EXPECT_EQ(trim_entity_token("?!"), "");
}

// The id is the path under /v, and the relative path drops that prefix. Every record shares one
// date unless given another, so ties in score fall through to titles.
RunbookRecord record(std::string name, std::vector<std::string> tags, std::string body, std::string date = "2024-01-01") {
  return {"/v/R/" + name + ".md", "R/" + name + ".md", name, std::move(tags), std::move(body), std::move(date)};
}

// Only records that share an entity or a tag with the target are listed. The record "none" shares
// nothing and is left out.
TEST(RelatedRunbooks, ScoresSharedEntitiesAndTags) {
  const std::vector<RunbookRecord> records = {
      record("target", {"DB", "cache"}, "redis answered 502 on db01.prod.internal"),
      record("tags-only", {"db"}, "nothing shared"),
      record("redis-502", {}, "redis gave 502 again"),
      record("host", {}, "db01.prod.internal"),
      record("none", {}, "unrelated text"),
  };
  const auto related = related_runbooks(records, "/v/R/target.md");
  ASSERT_EQ(related.size(), 3u);
  EXPECT_EQ(related[0].title, "redis-502");
  // 5.5 is the error 502 at 3.0 plus the service redis at 2.5. These are the same weights the
  // other test's 2 * 3.0 + 7 * 2.5 uses.
  EXPECT_EQ(related[0].score, 5.5F);
  EXPECT_EQ(related[0].shared, (Entities{{"error", "502"}, {"service", "redis"}}));
  // Equal scores and dates: by lower-cased title.
  EXPECT_EQ(related[1].title, "host");
  // The host record ties tags-only at 2.0: one shared host weighs the same as one shared tag, and
  // "DB" matches "db" regardless of case. Because "host" sorts before "tags-only", it comes first.
  EXPECT_EQ(related[2].title, "tags-only");
  EXPECT_EQ(related[2].score, 2.0F);
  EXPECT_TRUE(related[2].shared.empty());
  // An id that names no record gives an empty list rather than an error.
  EXPECT_TRUE(related_runbooks(records, "/v/R/missing.md").empty());
}

// Seven records share all nine entities with the target, but only five come back. Each lists six
// shared entities, while its score counts all nine.
TEST(RelatedRunbooks, AtMostFiveWithSixSharedEach) {
  std::string body = "redis nginx kafka etcd vault consul docker 500 502 ";
  std::vector<RunbookRecord> records = {record("target", {}, body)};
  for (int i = 0; i < 7; ++i) records.push_back(record("r" + std::to_string(i), {}, body));
  const auto related = related_runbooks(records, "/v/R/target.md");
  ASSERT_EQ(related.size(), 5u);
  for (const auto& entry : related) {
    EXPECT_NE(entry.id, "/v/R/target.md");
    EXPECT_EQ(entry.shared.size(), 6u);
    // Two errors at 3.0 and seven services at 2.5 make 23.5. With equal scores and dates, r0 leads
    // by title.
    EXPECT_EQ(entry.score, 2 * 3.0F + 7 * 2.5F);
    EXPECT_EQ(entry.shared[0], (RunbookEntity{"error", "500"}));
  }
  EXPECT_EQ(related[0].title, "r0");
}

}  // namespace
}  // namespace tessak
