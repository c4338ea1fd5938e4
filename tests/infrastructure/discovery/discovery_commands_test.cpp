// The discovery commands through the test host, against a temporary HOME.
#include <gtest/gtest.h>

#include "infrastructure/temp_folder.hpp"
#include "infrastructure/testhost_run.hpp"

namespace tessak {
namespace {

using testing::request;
using testing::TempFolder;
using testing::TesthostRun;

TEST(DiscoveryCommands, AnswerRecordsFromTheUsersConfiguration) {
  TempFolder home;
  home.write(".ssh/config", "Include conf.d/*\nHost web\n  HostName 10.1.1.1\n");
  home.write(".ssh/conf.d/db", "Host db\n  Port 5432\n  User pg\n");
  home.write(".kube/config", "contexts:\n- name: prod\n  context: {namespace: pay}\n");
  const auto extra = home.write("extra.yaml", "contexts:\n- name: dev\n");

  const auto run = TesthostRun::run(
      {{"HOME", home.path().string()},
       {"XDG_DATA_HOME", (home.path() / "data").string()},
       {"TMPDIR", home.path().string()},
       {"TESSAK_KEYSTORE", "file"},
       {"USER", "tester"},
       {"KUBECONFIG", extra.string()}},
      {request(1, "ssh_discover"), request(2, "kube_discover", R"({"ignored":1})")});

  const auto& servers = run.reply(1);
  ASSERT_TRUE(servers["ok"]) << servers;
  ASSERT_EQ(servers["value"].size(), 2u);
  EXPECT_EQ(servers["value"][0]["name"], "web");
  EXPECT_EQ(servers["value"][0]["host"], "10.1.1.1");
  EXPECT_EQ(servers["value"][0]["username"], "tester");
  EXPECT_EQ(servers["value"][1]["id"], "disc-db");
  EXPECT_EQ(servers["value"][1]["port"], 5432);
  EXPECT_EQ(servers["value"][1]["username"], "pg");
  EXPECT_FALSE(servers["value"][1].contains("keyPath"));
  EXPECT_TRUE(servers["value"][1]["createdAt"].get<std::string>().ends_with("+00:00"));

  const auto& clusters = run.reply(2);
  ASSERT_TRUE(clusters["ok"]) << clusters;
  ASSERT_EQ(clusters["value"].size(), 2u);
  EXPECT_EQ(clusters["value"][0]["name"], "dev");
  EXPECT_EQ(clusters["value"][0]["namespace"], "default");
  EXPECT_EQ(clusters["value"][1]["namespace"], "pay");
  EXPECT_EQ(clusters["value"][1]["kubeconfigPath"], (home.path() / ".kube/config").string());
}

}  // namespace
}  // namespace tessak
