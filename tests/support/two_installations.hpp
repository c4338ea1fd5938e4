#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/crypto/ed25519.hpp"
#include "common/crypto/random.hpp"
#include "common/crypto/x25519.hpp"
#include "common/files.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_answer.hpp"
#include "support/testhost_process.hpp"
#include "sync/test_relay.hpp"
#include "workspace/local_device.hpp"

namespace tessak::testing {

// Two installations, each with its own home and key store (A's user is "ann", B's the one the
// suite names), a shared folder for their workspace (`root_`) and a loopback test relay.
class TwoInstallationsOnOneFolder : public ::testing::Test {
 protected:
  using Json = nlohmann::ordered_json;

  explicit TwoInstallationsOnOneFolder(const std::string& user_b)
      : b_{isolated_environment(dir_b_, user_b, "laptop-b")} {}

  Json call(TesthostProcess& host, const std::string& command, const Json& args) {
    return answer_of(host, command, args);
  }
  Json info(TesthostProcess& host) { return call(host, "workspace_info", {{"notesVaultPath", nullptr}}); }
  Json sync(TesthostProcess& host) {
    return call(host, "notebook_sync_run", {{"relayUrl", relay_.url()}, {"token", "secret-token"}});
  }
  std::string notes_path(TesthostProcess& host) { return info(host)["notesPath"]; }
  void write(TesthostProcess& host, const std::string& name, const std::string& text) {
    const auto notes = notes_path(host);
    call(host, "notes_write", {{"root", notes}, {"path", notes + "/" + name}, {"content", text}});
  }
  // The note's text, or the refusal in angle brackets.
  std::string read(TesthostProcess& host, const std::string& name) {
    const auto notes = notes_path(host);
    const auto reply = host.call("notes_read", Json{{"root", notes}, {"path", notes + "/" + name}}.dump());
    return reply.ok ? reply.value.get<std::string>() : "<" + reply.error() + ">";
  }
  // A member added by A, the owner; its id.
  std::string add_member(const std::string& name, const std::string& role) {
    return call(a_, "workspace_add_member", {{"displayName", name}, {"email", nullptr}, {"role", role}}).back()["id"];
  }
  // The identity of a device whose keys are made here: a device that no installation runs.
  static DeviceIdentity new_identity() {
    const DeviceKeys keys{Ed25519SigningKey::from_seed(os_random_secret(32)).value(), X25519SecretKey::os_random()};
    return new_device_identity(keys, "phone", "t").value();
  }
  std::filesystem::path identity_file(const std::string& device) {
    return root_ / ".tessak/devices" / (device + ".json");
  }
  // The approval that B asks for its own device as the member, with the keys its identity file
  // in the folder gives; the request's id.
  std::string request_for_b(const std::string& member, const std::string& device, const std::string& device_name,
                            const std::string& role = "operator") {
    const auto identity = Json::parse(read_file_text(identity_file(device)).value());
    const Json request = {{"memberId", member},
                          {"deviceId", device},
                          {"deviceName", device_name},
                          {"signingPublicKey", identity["signingPublicKey"]},
                          {"encryptionPublicKey", identity["encryptionPublicKey"]},
                          {"requestedRole", role},
                          {"inviteSource", "chat"}};
    return call(b_, "workspace_request_device_approval", {{"request", request}})["id"];
  }

  // B opens the workspace at `root_` and A approves it as a new member `name` with `role`, its
  // device named "{name}'s laptop"; the member's id.
  std::string join_b(const std::string& name, const std::string& role) {
    const auto member = add_member(name, role);
    const std::string device = call(b_, "workspace_open", {{"rootPath", root_.string()}})["deviceId"];
    call(a_, "workspace_approve_device", {{"requestId", request_for_b(member, device, name + "'s laptop", role)}});
    return member;
  }

  TempDir dir_a_;
  TempDir dir_b_;
  TempDir shared_;
  std::filesystem::path root_ = shared_ / "team";
  TestRelay relay_;
  TesthostProcess a_{isolated_environment(dir_a_, "ann", "laptop-a")};
  TesthostProcess b_;
};

}  // namespace tessak::testing
