/*
 * Drives the inventory commands through the dispatcher over a real workspace database: servers and
 * clusters are saved, listed and deleted, and bad arguments are refused before the role gate ever
 * runs.
 */
#include <gtest/gtest.h>

#include "commands/inventory_command_fixture.hpp"

namespace tessak {
namespace {

using InventoryCommands = testing::CommandsOverWorkspaceDatabase;

// Holds every server field except port, so each case adds its own port and extras.
constexpr const char* kServerFields =
    R"("id":"s1","name":"web","environment":"production","host":"h","username":"u","authType":"ssh_key",)"
    R"("tags":[],"links":[["Docs","https://d"]],"linkedSecretIds":[],"createdAt":"t")";

// extra must begin with a comma, since it follows the fixed fields inside the server object.
std::string server_args(const std::string& extra) { return std::string(R"({"server":{)") + kServerFields + extra + "}}"; }

TEST_F(InventoryCommands, ServersAndClustersRoundTrip) {
  // Save accepts a null keyPath and the unknown field other and answers null; the listing below
  // shows neither.
  EXPECT_EQ(call("save_server", server_args(R"(,"port":22,"keyPath":null,"other":1)")).raw, "null");
  // Listing ignores unrecognised arguments, puts port after host and turns each label-url pair
  // into an object.
  EXPECT_EQ(call("list_servers", R"({"unused":true})").raw,
            R"([{"id":"s1","name":"web","environment":"production","host":"h","port":22,"username":"u",)"
            R"("authType":"ssh_key","tags":[],"links":[{"label":"Docs","url":"https://d"}],"linkedSecretIds":[],)"
            R"("createdAt":"t"}])");
  // A credentialSecretId naming no stored secret fails in the database's foreign key check, not in
  // argument parsing.
  EXPECT_EQ(error_of("save_server", server_args(R"(,"port":22,"credentialSecretId":"missing")")),
            "database error: FOREIGN KEY constraint failed");
  // Deleting a server that is already gone still answers null.
  EXPECT_EQ(call("delete_server", R"({"id":"s1"})").raw, "null");
  EXPECT_EQ(call("delete_server", R"({"id":"s1"})").raw, "null");

  // A cluster may also be given as an array in field order; its null entries are absent from the
  // listing.
  const std::string cluster =
      R"({"cluster":["c1","prod","ctx","default","/k","eks",true,null,[],[],null,"t"]})";
  EXPECT_EQ(call("save_cluster", cluster).raw, "null");
  EXPECT_EQ(call("list_clusters").raw,
            R"([{"id":"c1","name":"prod","context":"ctx","namespace":"default","kubeconfigPath":"/k",)"
            R"("distribution":"eks","autoDiscovered":true,"tags":[],"links":[],"createdAt":"t"}])");
  EXPECT_EQ(call("delete_cluster", R"({"id":"c1"})").raw, "null");
}

// Port must be an integer from 0 to 65535, and each bad value is named in the error; gates_run_
// staying 0 shows every case failed before the gate.
TEST_F(InventoryCommands, ArgumentErrorsComeBeforeTheGate) {
  const std::pair<std::string, std::string> cases[] = {
      {server_args(""), "invalid args `server` for command `save_server`: missing field `port`"},
      {server_args(R"(,"port":22.5)"),
       "invalid args `server` for command `save_server`: invalid type: floating point `22.5`, expected u16"},
      {server_args(R"(,"port":"22")"),
       "invalid args `server` for command `save_server`: invalid type: string \"22\", expected u16"},
      {server_args(R"(,"port":65536)"),
       "invalid args `server` for command `save_server`: invalid value: integer `65536`, expected u16"},
  };
  for (const auto& [args, text] : cases) EXPECT_EQ(error_of("save_server", args), text);
  EXPECT_EQ(error_of("save_cluster",
                     R"({"cluster":{"id":"c","name":"n","context":"x","namespace":"d","kubeconfigPath":"/k",)"
                     R"("distribution":"k3s","autoDiscovered":1,"tags":[],"links":[],"createdAt":"t"}})"),
            "invalid args `cluster` for command `save_cluster`: invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(error_of("delete_server", "{}"),
            "invalid args `id` for command `delete_server`: command delete_server missing required key id");
  EXPECT_EQ(gates_run_, 0);

  // With reader_ set, edits fail with the gate's text, while list_servers still answers, with an
  // empty list since this test saved no server.
  reader_ = true;
  EXPECT_EQ(error_of("save_server", server_args(R"(,"port":22)")), "workspace role Reader cannot edit inventory");
  EXPECT_EQ(error_of("delete_cluster", R"({"id":"c"})"), "workspace role Reader cannot edit inventory");
  EXPECT_EQ(call("list_servers").raw, "[]");
}

}  // namespace
}  // namespace tessak
