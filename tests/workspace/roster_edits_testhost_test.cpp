// tessak-label: threaded

// Two installations, each with its own home and key store, on one workspace folder, changing
// its roster at the same moment: the owner on A, an admin on B. Every change either holds or
// is refused; none is lost while it answers success.
#include <atomic>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/files.hpp"
#include "support/two_installations.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::TesthostProcess;

class RosterEditsTesthost : public testing::TwoInstallationsOnOneFolder {
 protected:
  RosterEditsTesthost() : TwoInstallationsOnOneFolder("bo") {}

  static ordered_json add_args(const std::string& name) {
    return {{"displayName", name}, {"email", nullptr}, {"role", "reader"}};
  }

  // A makes the workspace; B is approved as the admin "Bea".
  void SetUp() override {
    call(a_, "workspace_create", {{"name", "Team"}, {"rootPath", root_.string()}});
    bea_ = join_b("Bea", "admin");
    ASSERT_EQ(info(b_)["currentUserRole"], "admin");
  }

  // The manifest as it is on disk.
  ordered_json manifest() { return ordered_json::parse(read_file_text(root_ / "tessak.workspace.json").value()); }
  std::multiset<std::string> member_names() {
    std::multiset<std::string> names;
    const auto on_disk = manifest();
    for (const auto& member : on_disk["team"]["members"]) names.insert(member["displayName"].get<std::string>());
    return names;
  }

  // Binds a device of its own (its keys made here) to the member through an approval by A.
  void bind_new_device(const std::string& member) {
    const auto identity = new_identity();
    const ordered_json request = {{"memberId", member},
                                  {"deviceId", identity.device_id},
                                  {"deviceName", "phone"},
                                  {"signingPublicKey", identity.signing_public_key},
                                  {"encryptionPublicKey", identity.encryption_public_key},
                                  {"requestedRole", "reader"},
                                  {"inviteSource", "chat"}};
    const std::string id = call(a_, "workspace_request_device_approval", {{"request", request}})["id"];
    call(a_, "workspace_approve_device", {{"requestId", id}});
  }

  std::string bea_;
};

TEST_F(RosterEditsTesthost, MembersAddedByBothInstallationsAtOnceAreAllKept) {
  constexpr int kEach = 40;
  std::vector<long> sent_a;
  std::vector<long> sent_b;
  for (int i = 0; i < kEach; ++i) {
    sent_a.push_back(a_.send("workspace_add_member", add_args("a" + std::to_string(i)).dump()));
    sent_b.push_back(b_.send("workspace_add_member", add_args("b" + std::to_string(i)).dump()));
  }
  for (const long id : sent_a) EXPECT_TRUE(a_.wait_reply(id).ok);
  for (const long id : sent_b) EXPECT_TRUE(b_.wait_reply(id).ok);

  std::multiset<std::string> expected = {"ann", "Bea"};
  for (int i = 0; i < kEach; ++i) {
    expected.insert("a" + std::to_string(i));
    expected.insert("b" + std::to_string(i));
  }
  EXPECT_EQ(member_names(), expected);
  EXPECT_EQ(call(b_, "workspace_members", {}).size(), expected.size());
  EXPECT_EQ(a_.finish(), 0);
  EXPECT_EQ(b_.finish(), 0);
}

TEST_F(RosterEditsTesthost, MembersAddedOnOneSideSurviveTheOtherSideReadingAllTheWhile) {
  std::atomic<bool> adding = true;
  std::atomic<int> failed_reads = 0;
  std::thread reader([&] {
    while (adding) {
      for (const char* command : {"workspace_members", "workspace_device_approvals", "workspace_info"}) {
        const auto args = std::string(command) == "workspace_info" ? R"({"notesVaultPath":null})" : "{}";
        if (!b_.call(command, args).ok) ++failed_reads;
      }
    }
  });
  constexpr int kAdded = 30;
  for (int i = 0; i < kAdded; ++i) add_member("m" + std::to_string(i), "reader");
  adding = false;
  reader.join();

  EXPECT_EQ(failed_reads, 0);
  const auto names = member_names();
  for (int i = 0; i < kAdded; ++i) EXPECT_EQ(names.count("m" + std::to_string(i)), 1u) << "m" << i;
  EXPECT_EQ(names.size(), kAdded + 2u);
  EXPECT_EQ(a_.finish(), 0);
  EXPECT_EQ(b_.finish(), 0);
}

// Each pair of removals, one on each side, lands at the same moment: both members stay gone,
// each removal made its own epoch, and no removed member's device holds a key of any epoch
// after its removal (its grant folder is gone for good).
TEST_F(RosterEditsTesthost, RemovalsByBothInstallationsAtOnceAreNeitherUndoneNorGrantedTheNewKey) {
  constexpr int kPairs = 4;
  std::vector<std::string> removed;
  for (int i = 0; i < 2 * kPairs; ++i) {
    removed.push_back(add_member("gone" + std::to_string(i), "reader"));
    bind_new_device(removed.back());
  }
  for (int i = 0; i < kPairs; ++i) {
    const long on_a = a_.send("workspace_remove_member", ordered_json{{"memberId", removed[2 * i]}}.dump());
    const long on_b = b_.send("workspace_remove_member", ordered_json{{"memberId", removed[2 * i + 1]}}.dump());
    EXPECT_TRUE(a_.wait_reply(on_a).ok);
    EXPECT_TRUE(b_.wait_reply(on_b).ok);
  }

  EXPECT_EQ(member_names(), (std::multiset<std::string>{"ann", "Bea"}));
  const auto crypto = manifest()["crypto"];
  EXPECT_EQ(crypto["currentEpoch"], 1 + 2 * kPairs);
  EXPECT_EQ(crypto["epochs"].size(), 1u + 2 * kPairs);
  for (const auto& member : removed) EXPECT_FALSE(fs::exists(root_ / ".tessak/team/grants" / member)) << member;
  // The two devices that stay hold the last epoch's key, and both open it.
  for (const auto& folder : fs::directory_iterator(root_ / ".tessak/team/grants")) {
    for (const auto& grant : fs::directory_iterator(folder.path())) {
      EXPECT_EQ(ordered_json::parse(read_file_text(grant.path()).value())["epoch"], 1 + 2 * kPairs) << grant.path();
    }
  }
  const auto password = ordered_json{{"password", "correct horse"}}.dump();
  EXPECT_EQ(a_.call("workspace_protect_keys", password).value, 1 + 2 * kPairs);
  EXPECT_EQ(b_.call("workspace_protect_keys", password).value, 1 + 2 * kPairs);
  EXPECT_EQ(a_.finish(), 0);
  EXPECT_EQ(b_.finish(), 0);
}

}  // namespace
}  // namespace tessak
