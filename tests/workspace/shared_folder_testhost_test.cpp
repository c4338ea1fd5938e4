// tessak-label: threaded

// Two installations, each with its own home and key store, on one workspace folder that a
// file-sync tool shares between them: each has its own device in the folder, and a device
// approved by the other side receives the workspace key.
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/files.hpp"
#include "support/sqlite3_cli.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_process.hpp"

namespace tessak {
namespace {

using tessak::testing::TempDir;
using tessak::testing::quoted;
using tessak::testing::sqlite3_cli;
using tessak::testing::TesthostProcess;
namespace fs = std::filesystem;

// The files under `folder` with their content.
std::map<std::string, std::string> files_under(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) out[entry.path().lexically_relative(folder).string()] = read_file_text(entry.path()).value();
  }
  return out;
}

class SharedFolderTesthost : public ::testing::Test {
 protected:
  nlohmann::ordered_json info(TesthostProcess& host) {
    const auto reply = host.call("workspace_info", R"({"notesVaultPath":null})");
    EXPECT_TRUE(reply.ok) << reply.raw;
    return reply.value;
  }

  std::string add_member(TesthostProcess& host, const std::string& name, const std::string& role) {
    const auto members = host.call("workspace_add_member", R"({"displayName":")" + name + R"(","email":null,"role":")" +
                                                               role + R"("})");
    EXPECT_TRUE(members.ok) << members.raw;
    return members.ok ? members.value.back()["id"].get<std::string>() : std::string();
  }

  // Files the request of `host`'s own device to act as `member` with `role`; answers its id.
  std::string request_approval(TesthostProcess& host, const std::string& device, const std::string& member,
                               const std::string& role) {
    const auto identity = nlohmann::json::parse(read_file_text(root_ / ".tessak/devices" / (device + ".json")).value());
    const nlohmann::json request = {{"memberId", member},
                                    {"deviceId", device},
                                    {"deviceName", "second laptop"},
                                    {"signingPublicKey", identity["signingPublicKey"]},
                                    {"encryptionPublicKey", identity["encryptionPublicKey"]},
                                    {"requestedRole", role},
                                    {"inviteSource", "chat"}};
    const auto requested = host.call("workspace_request_device_approval", nlohmann::json{{"request", request}}.dump());
    EXPECT_TRUE(requested.ok) << requested.raw;
    return requested.ok ? requested.value["id"].get<std::string>() : std::string();
  }

  // A server record whose id and name are `id`.
  static std::string server(const std::string& id) {
    const nlohmann::json record = {{"id", id}, {"name", id}, {"environment", "staging"}, {"host", "192.0.2.7"},
                                   {"port", 22}, {"username", "ops"}, {"authType", "ssh_key"}, {"keyPath", ""},
                                   {"credentialSecretId", nullptr}, {"description", ""}, {"notes", ""},
                                   {"tags", nlohmann::json::array()}, {"links", nlohmann::json::array()},
                                   {"linkedSecretIds", nlohmann::json::array()}, {"groupId", nullptr},
                                   {"lastUsedAt", nullptr}, {"createdAt", "2026-01-01T00:00:00+00:00"}};
    return nlohmann::json{{"server", record}}.dump();
  }

  TempDir dir_a_;
  TempDir dir_b_;
  TempDir shared_;
  std::vector<std::string> env_a_ = tessak::testing::isolated_environment(dir_a_);
  std::vector<std::string> env_b_ = tessak::testing::isolated_environment(dir_b_);
  fs::path root_ = shared_ / "team";
};

TEST_F(SharedFolderTesthost, EachInstallationGetsItsOwnDeviceAndLeavesTheOtherOnesFilesAlone) {
  std::string device_a;
  {
    TesthostProcess a(env_a_);
    ASSERT_TRUE(a.call("workspace_create", R"({"name":"Team","rootPath":)" + quoted(root_) + "}").ok);
    device_a = info(a).value("deviceId", "");
    EXPECT_EQ(a.finish(), 0);
  }
  const auto devices_before = files_under(root_ / ".tessak" / "devices");
  const auto grants_before = files_under(root_ / ".tessak" / "team" / "grants");

  TesthostProcess b(env_b_);
  const auto opened = b.call("workspace_open", R"({"rootPath":)" + quoted(root_) + "}");
  ASSERT_TRUE(opened.ok) << opened.raw;
  const std::string device_b = opened.value["deviceId"];
  EXPECT_NE(device_b, device_a);
  EXPECT_EQ(opened.value["currentUserMemberId"], "local-owner");
  // A's device, secret file and grants are as A left them; B added its own two files.
  auto devices_after = files_under(root_ / ".tessak" / "devices");
  EXPECT_EQ(devices_after.size(), devices_before.size() + 2);
  for (const auto& [name, text] : devices_before) EXPECT_EQ(devices_after[name], text) << name;
  EXPECT_EQ(files_under(root_ / ".tessak" / "team" / "grants"), grants_before);
  EXPECT_EQ(b.finish(), 0);

  // A finds its own device again, whichever secret file the folder lists first.
  TesthostProcess a(env_a_);
  EXPECT_EQ(info(a)["deviceId"], device_a);
  EXPECT_EQ(a.finish(), 0);
}

TEST_F(SharedFolderTesthost, ALostKeyStoreEntryGivesANewDeviceInsteadOfAFailedStart) {
  std::string device;
  {
    TesthostProcess a(env_a_);
    device = info(a)["deviceId"];
    EXPECT_EQ(a.finish(), 0);
  }
  fs::remove_all(dir_a_ / "data" / "tessak-keystore");
  TesthostProcess a(env_a_);
  const auto again = info(a);
  EXPECT_TRUE(again["deviceId"].is_string());
  EXPECT_NE(again["deviceId"], device);
  EXPECT_EQ(a.finish(), 0);
}

TEST_F(SharedFolderTesthost, ADeviceApprovedByTheOwnerOpensTheKeyAndEveryRotationOfIt) {
  TesthostProcess a(env_a_);
  ASSERT_TRUE(a.call("workspace_create", R"({"name":"Team","rootPath":)" + quoted(root_) + "}").ok);
  const std::string bea = add_member(a, "Bea", "reader");
  const std::string cy = add_member(a, "Cy", "operator");

  TesthostProcess b(env_b_);
  const auto opened = b.call("workspace_open", R"({"rootPath":)" + quoted(root_) + "}");
  ASSERT_TRUE(opened.ok) << opened.raw;
  const std::string device_b = opened.value["deviceId"];
  const auto identity = nlohmann::json::parse(read_file_text(root_ / ".tessak/devices" / (device_b + ".json")).value());
  const nlohmann::json request = {{"memberId", bea},
                                  {"deviceId", device_b},
                                  {"deviceName", "Bea's laptop"},
                                  {"signingPublicKey", identity["signingPublicKey"]},
                                  {"encryptionPublicKey", identity["encryptionPublicKey"]},
                                  {"requestedRole", "admin"},
                                  {"inviteSource", "chat"}};
  const auto requested = b.call("workspace_request_device_approval", nlohmann::json{{"request", request}}.dump());
  ASSERT_TRUE(requested.ok) << requested.raw;
  // Unbound, B has no key of its own yet.
  EXPECT_EQ(b.call("workspace_protect_keys", R"({"password":"correct horse"})").error(), "no key grant for this device");

  const auto approved = a.call("workspace_approve_device", R"({"requestId":")" + requested.value["id"].get<std::string>() + R"("})");
  ASSERT_TRUE(approved.ok) << approved.raw;
  EXPECT_EQ(approved.value.size(), 0u);

  // B acts as the member it was approved for, with that member's role, and uses the key.
  const auto acting = info(b);
  EXPECT_EQ(acting["currentUserMemberId"], bea);
  EXPECT_EQ(acting["currentUserRole"], "admin");
  EXPECT_EQ(acting["currentUserDisplayName"], "Bea");
  EXPECT_EQ(acting["canManageMembers"], true);
  const auto protect = b.call("workspace_protect_keys", R"({"password":"correct horse"})");
  ASSERT_TRUE(protect.ok) << protect.raw;
  EXPECT_EQ(protect.value, 1);
  EXPECT_EQ(b.call("workspace_unlock_keys", R"({"password":"correct horse"})").value, 1);
  // A is still the owner on its side.
  EXPECT_EQ(info(a)["currentUserRole"], "owner");

  // The removal of a third member rotates the key; B opens the new epoch's grant from A.
  ASSERT_TRUE(a.call("workspace_remove_member", R"({"memberId":")" + cy + R"("})").ok);
  const auto rotated = b.call("workspace_protect_keys", R"({"password":"correct horse"})");
  ASSERT_TRUE(rotated.ok) << rotated.raw;
  EXPECT_EQ(rotated.value, 2);
  EXPECT_EQ(b.call("workspace_unlock_keys", R"({"password":"correct horse"})").value, 2);
  EXPECT_EQ(a.call("workspace_protect_keys", R"({"password":"correct horse"})").value, 2);
  EXPECT_EQ(a.finish(), 0);
  EXPECT_EQ(b.finish(), 0);
}

// Each installation keeps the workspace it opened; a role that the other one changes in the
// shared folder is the role that the next gated command here is checked against.
TEST_F(SharedFolderTesthost, ARoleChangedByTheOtherInstallationGatesTheNextCommandHere) {
  const std::string no_server = R"({"id":"none"})";
  TesthostProcess a(env_a_);
  ASSERT_TRUE(a.call("workspace_create", R"({"name":"Team","rootPath":)" + quoted(root_) + "}").ok);
  const std::string bea = add_member(a, "Bea", "operator");

  TesthostProcess b(env_b_);
  const auto opened = b.call("workspace_open", R"({"rootPath":)" + quoted(root_) + "}");
  ASSERT_TRUE(opened.ok) << opened.raw;
  EXPECT_EQ(b.call("delete_server", no_server).error(), "workspace role Reader cannot edit inventory");
  const auto request = request_approval(b, opened.value["deviceId"], bea, "operator");
  ASSERT_TRUE(a.call("workspace_approve_device", R"({"requestId":")" + request + R"("})").ok);
  EXPECT_TRUE(b.call("delete_server", no_server).ok);

  const auto set_role = [&](const std::string& role) {
    const auto changed =
        a.call("workspace_update_member_role", R"({"memberId":")" + bea + R"(","role":")" + role + R"("})");
    ASSERT_TRUE(changed.ok) << changed.raw;
  };
  set_role("reader");
  EXPECT_EQ(b.call("delete_server", no_server).error(), "workspace role Reader cannot edit inventory");
  set_role("auditor");
  EXPECT_TRUE(b.call("list_activity").ok);
  EXPECT_EQ(b.call("delete_server", no_server).error(), "workspace role Auditor cannot edit inventory");
  EXPECT_EQ(b.call("workspace_device_approvals").error(), "only workspace owners and admins can manage members");
  set_role("admin");
  EXPECT_TRUE(b.call("workspace_device_approvals").ok);
  EXPECT_TRUE(b.call("delete_server", no_server).ok);
  EXPECT_EQ(a.finish(), 0);
  EXPECT_EQ(b.finish(), 0);
}

// A makes its own workspace current, opens it again (its old connection closes after the new one
// opened) and switches to the shared one, whose database is opened before the connection to its
// own closes; B, away meanwhile, comes back to the shared workspace. The descriptor numbers that
// the folders get differ with the number of openings, hence the rounds. Every write of both,
// made in turn, is kept.
TEST_F(SharedFolderTesthost, WritesInTurnAreAllKeptAfterOneSideReopenedItsOwnWorkspaceAndSwitched) {
  TesthostProcess a(env_a_);
  const auto team = a.call("workspace_create", R"({"name":"Team","rootPath":)" + quoted(root_) + "}");
  ASSERT_TRUE(team.ok) << team.raw;
  const std::string bea = add_member(a, "Bea", "operator");
  TesthostProcess b(env_b_);
  const auto opened = b.call("workspace_open", R"({"rootPath":)" + quoted(root_) + "}");
  ASSERT_TRUE(opened.ok) << opened.raw;
  const auto request = request_approval(b, opened.value["deviceId"], bea, "operator");
  ASSERT_TRUE(a.call("workspace_approve_device", R"({"requestId":")" + request + R"("})").ok);
  const auto switch_to = [](TesthostProcess& host, const std::string& id) {
    const auto switched = host.call("workspace_switch", R"({"workspaceId":")" + id + R"("})");
    ASSERT_TRUE(switched.ok) << switched.raw;
  };
  const std::string open_own = R"({"rootPath":)" + quoted(dir_a_ / "own") + "}";
  const auto own = a.call("workspace_create", R"({"name":"Own",)" + open_own.substr(1));
  ASSERT_TRUE(own.ok) << own.raw;

  constexpr int kEachPerRound = 10;
  std::size_t written = 0;
  for (int openings = 1; openings <= 3; ++openings) {
    switch_to(b, "local-default");
    if (openings > 1) switch_to(a, own.value["id"]);
    for (int i = 0; i < openings; ++i) ASSERT_TRUE(a.call("workspace_open", open_own).ok);
    switch_to(a, team.value["id"]);
    switch_to(b, team.value["id"]);
    for (int i = 0; i < kEachPerRound; ++i) {
      const std::string id = std::to_string(openings) + "-" + std::to_string(i);
      const auto by_a = a.call("save_server", server("a-" + id));
      EXPECT_TRUE(by_a.ok) << by_a.raw;
      const auto by_b = b.call("save_server", server("b-" + id));
      EXPECT_TRUE(by_b.ok) << by_b.raw;
    }
    written += 2 * kEachPerRound;
    EXPECT_EQ(a.call("list_servers").value.size(), written) << openings;
    EXPECT_EQ(b.call("list_servers").value.size(), written) << openings;
  }
  EXPECT_EQ(a.finish(), 0) << a.stderr_text();
  EXPECT_EQ(b.finish(), 0) << b.stderr_text();
  EXPECT_EQ(sqlite3_cli(root_ / "data" / "tessak.sqlite", "PRAGMA integrity_check; SELECT count(*) FROM servers;"),
            "ok\n" + std::to_string(written) + "\n");
}

}  // namespace
}  // namespace tessak
