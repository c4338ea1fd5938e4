// tessak-label: threaded

// The discovery commands through the test host, against a temporary HOME.
#include <gtest/gtest.h>

#include "infrastructure/fixture_files.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_process.hpp"

namespace tessak {
namespace {

using testing::TempDir;
using testing::TesthostProcess;
using testing::write_fixture;

// Runs the ssh_discover and kube_discover commands in a separate test host process. Its
// environment points at a temporary folder, so only the fixture files here are read.
TEST(DiscoveryCommands, AnswerRecordsFromTheUsersConfiguration) {
  TempDir dir;
  auto environment = testing::isolated_environment(dir);
  const auto home = dir / "home";
  write_fixture(home, ".ssh/config", "Include conf.d/*\nHost web\n  HostName 10.1.1.1\n");
  write_fixture(home, ".ssh/conf.d/db", "Host db\n  Port 5432\n  User pg\n");
  write_fixture(home, ".kube/config", "contexts:\n- name: prod\n  context: {namespace: pay}\n");
  const auto extra = write_fixture(home, "extra.yaml", "contexts:\n- name: dev\n");
  // USER fills the username of web, which names none. db keeps its own User pg.
  environment.push_back("USER=tester");
  // KUBECONFIG's dev context comes before prod from ~/.kube/config. dev names no namespace and
  // gets default.
  environment.push_back("KUBECONFIG=" + extra.string());
  TesthostProcess host(environment);

  const auto servers = host.call("ssh_discover");
  ASSERT_TRUE(servers.ok) << servers.raw;
  ASSERT_EQ(servers.value.size(), 2u);
  EXPECT_EQ(servers.value[0]["name"], "web");
  EXPECT_EQ(servers.value[0]["host"], "10.1.1.1");
  EXPECT_EQ(servers.value[0]["username"], "tester");
  EXPECT_EQ(servers.value[1]["id"], "disc-db");
  EXPECT_EQ(servers.value[1]["port"], 5432);
  EXPECT_EQ(servers.value[1]["username"], "pg");
  EXPECT_FALSE(servers.value[1].contains("keyPath"));
  EXPECT_TRUE(servers.value[1]["createdAt"].get<std::string>().ends_with("+00:00"));

  // An argument object with a key the command does not use must not make the call fail.
  const auto clusters = host.call("kube_discover", R"({"ignored":1})");
  ASSERT_TRUE(clusters.ok) << clusters.raw;
  ASSERT_EQ(clusters.value.size(), 2u);
  EXPECT_EQ(clusters.value[0]["name"], "dev");
  EXPECT_EQ(clusters.value[0]["namespace"], "default");
  EXPECT_EQ(clusters.value[1]["namespace"], "pay");
  EXPECT_EQ(clusters.value[1]["kubeconfigPath"], (home / ".kube/config").string());
}

}  // namespace
}  // namespace tessak
