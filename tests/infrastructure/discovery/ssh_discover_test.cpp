/*
 * Tests discover_ssh_servers, which reads ~/.ssh/config and its includes and makes one Server per
 * named Host block. It stamps kNow as createdAt and uses the given user as the fallback username.
 * Wildcard-only blocks, options before the first Host line and options inside Match blocks give
 * nothing. Each file starts without an open block.
 */
#include "infrastructure/discovery/ssh_discover.hpp"

#include <gtest/gtest.h>

#include "infrastructure/inventory/inventory.hpp"
#include "infrastructure/fixture_files.hpp"
#include "support/temp_dir.hpp"

namespace tessak {
namespace {

using testing::TempDir;
using testing::write_fixture;

const std::string kNow = "2026-03-01T10:00:00+00:00";

// Passes the home folder and a user, alice unless another is given.
std::vector<Server> discover(const TempDir& home, std::optional<std::string> user = "alice") {
  return discover_ssh_servers({home.path(), std::move(user), std::nullopt}, kNow);
}

TEST(SshDiscover, MakesAServerPerNamedBlock) {
  TempDir home;
  write_fixture(home.path(), ".ssh/config",
             "User ignored-before-any-host\n"
             "Host *.internal web1 web2\n"
             "  HostName 10.0.0.1\n"
             "  HostName 10.0.0.2\n"
             "  User deploy\n"
             "  Port 2222\n"
             "  IdentityFile ~/.ssh/first\n"
             "  IdentityFile ~/.ssh/second\n"
             "Host *\n"
             "  User wildcard\n"
             "Host bare\n");
  // The *.internal web1 web2 block gives one server, named after web1, its first plain name. The
  // last HostName wins while the first IdentityFile is kept. Host * gives no server, and its User
  // does not reach bare, which takes its name as host, port 22 and the fallback user.
  const auto servers = discover(home);
  ASSERT_EQ(servers.size(), 2u);

  EXPECT_EQ(json::write(servers[0]).dump(),
            R"({"id":"disc-web1","name":"web1","environment":"other","host":"10.0.0.2","port":2222,)"
            R"("username":"deploy","authType":"ssh_key","keyPath":"~/.ssh/first",)"
            R"("description":"Imported from ~/.ssh/config","tags":["ssh-config"],"links":[],)"
            R"("linkedSecretIds":[],"createdAt":"2026-03-01T10:00:00+00:00"})");
  EXPECT_EQ(servers[1].host, "bare");
  EXPECT_EQ(servers[1].port, 22);
  EXPECT_EQ(servers[1].username, "alice");
  EXPECT_FALSE(servers[1].key_path);
}

TEST(SshDiscover, PortRules) {
  TempDir home;
  write_fixture(home.path(), ".ssh/config",
             "Host a\n Port 2200\n Port nope\n"
             "Host b\n Port 2200 # office\n"
             "Host c\n Port +0022\n"
             "Host d\n Port 65536\n"
             "Host e\n Port=65535\n");
  // A Port that is not a number up to 65535, or carries a trailing comment, leaves 22. A valid
  // Port followed by an invalid one also ends at 22. With no user given, the username is empty.
  const auto servers = discover(home, std::nullopt);
  ASSERT_EQ(servers.size(), 5u);
  EXPECT_EQ(servers[0].port, 22);
  EXPECT_EQ(servers[1].port, 22);
  EXPECT_EQ(servers[2].port, 22);  // +0022 is 22 on its own merits
  EXPECT_EQ(servers[3].port, 22);
  EXPECT_EQ(servers[4].port, 65535);
  EXPECT_EQ(servers[0].username, "");
}

TEST(SshDiscover, BlocksEndAtMatchHostWithoutValueKeepsTheBlockAndFilesDoNotContinue) {
  TempDir home;
  write_fixture(home.path(), ".ssh/config",
             "Include extra\n"
             "Host one\n"
             "Host\n"
             "  HostName kept.example\n"
             "Match user root\n"
             "  HostName lost.example\n"
             "Host shared\n  HostName main.example\n"
             "Host last\n");
  // The included file is read after the main one, and its options before any Host line
  // do not land in the main file's last block.
  write_fixture(home.path(), ".ssh/extra", "  User leak\nHost shared\n  HostName included.example\nHost other\n");
  // A bare Host keeps the open block, so one gets kept.example. Match closes the block, so
  // lost.example lands nowhere. Host shared in the included file adds no server and leaves
  // main.example.
  const auto servers = discover(home);
  std::vector<std::string> names;
  for (const auto& s : servers) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"one", "shared", "last", "other"}));
  EXPECT_EQ(servers[0].host, "kept.example");
  EXPECT_EQ(servers[1].host, "main.example");
  EXPECT_EQ(servers[2].username, "alice");
}

TEST(SshDiscover, GlobIncludesAndCycles) {
  TempDir home;
  write_fixture(home.path(), ".ssh/config", "Include conf.d/*\nInclude config\nHost main\n");
  write_fixture(home.path(), ".ssh/conf.d/20-b", "Host b\nInclude ~/.ssh/config\n");
  write_fixture(home.path(), ".ssh/conf.d/10-a", "Host a\n");
  write_fixture(home.path(), ".ssh/conf.d/.dot", "Host dot\n");
  const auto servers = discover(home);
  std::vector<std::string> names;
  for (const auto& s : servers) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"main", "dot", "a", "b"}));
}

// A file with an invalid UTF-8 byte is skipped whole, so only good is found. No home, or no config
// file, gives no servers.
TEST(SshDiscover, NoHomeOrNoConfigAnswersNothingAndBadFilesAreSkipped) {
  EXPECT_TRUE(discover_ssh_servers({std::nullopt, "alice", std::nullopt}, kNow).empty());
  TempDir home;
  EXPECT_TRUE(discover(home).empty());
  write_fixture(home.path(), ".ssh/config", "Include bad\nHost good\n");
  write_fixture(home.path(), ".ssh/bad", "Host bad\xFF\n");
  const auto servers = discover(home);
  ASSERT_EQ(servers.size(), 1u);
  EXPECT_EQ(servers[0].name, "good");
}

}  // namespace
}  // namespace tessak
