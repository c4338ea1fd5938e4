// The runbook commands through the test host, as the page calls them, over one vault of
// runbook files written by the test.
#include <fstream>

#include <gtest/gtest.h>

#include "common/files.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_process.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using tessak::testing::TempDir;
using tessak::testing::TesthostProcess;
using Json = nlohmann::ordered_json;

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class RunbookTesthost : public ::testing::Test {
 protected:
  TempDir dir_;
  std::vector<std::string> env_ = [this] {
    auto env = tessak::testing::isolated_environment(dir_);
    env.push_back("TESSAK_LOOPBACK_ONLY=1");
    return env;
  }();
  fs::path vault_ = [this] {
    fs::create_directories(dir_ / "vault");
    return fs::canonical(dir_ / "vault");
  }();
  fs::path runbooks_ = vault_ / "Runbooks";

  void SetUp() override {
    write(runbooks_ / "nginx-502.md",
          "---\ntitle: Nginx 502 upstream timeout\ndate: 2024-03-01\ntags: [nginx, web]\n---\n# Nginx 502\n\n"
          "## Problem\nnginx returned 502 to clients from web-01.prod.example.com\n\n## What helped\n```\n"
          "$ sudo systemctl restart php-fpm\n```\nRestarted php-fpm.\n");
    write(runbooks_ / "redis-oom.md",
          "---\ntitle: Redis OOMKilled\ndate: 2024-05-01T08:00:00Z\ntags:\n  - redis\n  - DB\n---\n## Symptoms\n"
          "Pod redis-0 (OOMKilled) in namespace cache.\n\n## Fix\n```\nkubectl -n cache rollout restart sts/redis\n```\n");
    // "Диск заполнен на db01" with a Russian solution heading ("Что помогло").
    write(runbooks_ / "Team" / "\xD0\xB4\xD0\xB8\xD1\x81\xD0\xBA.md",
          "---\ntitle: \"\xD0\x94\xD0\xB8\xD1\x81\xD0\xBA \xD0\xB7\xD0\xB0\xD0\xBF\xD0\xBE\xD0\xBB\xD0\xBD\xD0\xB5\xD0\xBD "
          "db01.prod.internal\"\r\ndate: 2024-05-01\r\ntags: [db]\r\n---\r\n## \xD0\x9F\xD1\x80\xD0\xBE\xD0\xB1\xD0\xBB\xD0\xB5\xD0\xBC\xD0\xB0\r\n"
          "no space left on device on db01.prod.internal\r\n\r\n"
          "## \xD0\xA7\xD1\x82\xD0\xBE \xD0\xBF\xD0\xBE\xD0\xBC\xD0\xBE\xD0\xB3\xD0\xBB\xD0\xBE\r\n"
          "Vacuumed the journal: `journalctl --vacuum-size=1G`.\r\n");
    write(runbooks_ / "plain.md", "# Plain notes\nJust text about nginx.\n");
    write(runbooks_ / ".draft.md", "# nginx draft");
    write(runbooks_ / "notes.txt", "nginx");
  }

  std::string args(const Json& extra) const {
    Json object = {{"root", vault_.string()}};
    for (const auto& [key, value] : extra.items()) object[key] = value;
    return object.dump();
  }

  std::string path_of(const std::string& name) const { return (runbooks_ / name).string(); }
};

TEST_F(RunbookTesthost, SearchRanksSnippetsAndSolutions) {
  TesthostProcess host(env_);
  struct Case {
    std::string query;
    std::vector<std::string> titles;
    std::vector<double> scores;
  };
  const std::string disk_title = "\xD0\x94\xD0\xB8\xD1\x81\xD0\xBA \xD0\xB7\xD0\xB0\xD0\xBF\xD0\xBE\xD0\xBB\xD0\xBD\xD0\xB5\xD0\xBD db01.prod.internal";
  const Case cases[] = {
      // No terms: everything scores 1, newest first (the undated note carries today's file time).
      {"", {"Plain notes", "Redis OOMKilled", disk_title, "Nginx 502 upstream timeout"}, {1, 1, 1, 1}},
      {"a ?", {"Plain notes", "Redis OOMKilled", disk_title, "Nginx 502 upstream timeout"}, {1, 1, 1, 1}},
      // Title 10 + 10, tags 6, body 2 + 2, the phrase in the title 25.
      {"nginx 502", {"Nginx 502 upstream timeout", "Plain notes"}, {55, 1}},
      {"\xD0\x94\xD0\x98\xD0\xA1\xD0\x9A", {disk_title}, {10}},  // "ДИСК"
      {"OOMKilled", {"Redis OOMKilled"}, {11}},
      {"db", {disk_title, "Redis OOMKilled"}, {17, 6}},
      {"zzz", {}, {}},
  };
  for (const auto& c : cases) {
    const auto reply = host.call("runbooks_search", args({{"folder", " /Runbooks/ "}, {"query", c.query}}));
    ASSERT_TRUE(reply.ok) << reply.raw;
    std::vector<std::string> titles;
    std::vector<double> scores;
    for (const auto& hit : reply.value) {
      titles.push_back(hit["title"]);
      scores.push_back(hit["score"]);
    }
    EXPECT_EQ(titles, c.titles) << c.query;
    EXPECT_EQ(scores, c.scores) << c.query;
  }

  const auto nginx = host.call("runbooks_search", args({{"folder", "Runbooks"}, {"query", "nginx 502"}})).value[0];
  EXPECT_EQ(nginx.dump(),
            Json({{"id", path_of("nginx-502.md")},
                  {"relPath", "Runbooks/nginx-502.md"},
                  {"title", "Nginx 502 upstream timeout"},
                  {"date", "2024-03-01"},
                  {"tags", {"nginx", "web"}},
                  {"score", 55.0},
                  {"snippet", "nginx returned 502 to clients from web-01.prod.example.com"},
                  {"solution", "$ sudo systemctl restart php-fpm Restarted php-fpm."}})
                .dump());
  const auto disk = host.call("runbooks_search", args({{"folder", "Runbooks"}, {"query", "vacuum"}})).value[0];
  EXPECT_EQ(disk["relPath"], "Runbooks/Team/\xD0\xB4\xD0\xB8\xD1\x81\xD0\xBA.md");
  EXPECT_EQ(disk["snippet"], "Vacuumed the journal: journalctl --vacuum-size=1G .");
  EXPECT_EQ(disk["solution"], "Vacuumed the journal: journalctl --vacuum-size=1G .");
  const auto redis = host.call("runbooks_search", args({{"folder", "Runbooks"}, {"query", "oomkilled"}})).value[0];
  EXPECT_EQ(redis["tags"], Json({"redis", "DB"}));
  EXPECT_EQ(redis["snippet"], "Pod redis-0 (OOMKilled) in namespace cache.");
  EXPECT_EQ(redis["solution"], "kubectl -n cache rollout restart sts/redis");

  EXPECT_EQ(host.call("runbooks_search", args({{"folder", "a/../b"}, {"query", ""}})).error(), "invalid runbooks folder");
  EXPECT_EQ(host.call("runbooks_search", args({{"folder", "Empty"}, {"query", ""}})).value, Json::array());
  EXPECT_TRUE(fs::is_directory(vault_ / "Empty"));
  EXPECT_EQ(host.call("runbooks_search", R"({"root":"","folder":""})").error(),
            "invalid args `query` for command `runbooks_search`: command runbooks_search missing required key query");
  EXPECT_EQ(host.finish(), 0);
}

}  // namespace
}  // namespace tessak
