// tessak-label: threaded

#include "workspace/team.hpp"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "common/files.hpp"
#include "common/json/read.hpp"
#include "support/isolated_home.hpp"
#include "workspace/active_workspace.hpp"
#include "workspace/registry.hpp"
#include "workspace/workspace_open.hpp"

namespace tessak {
namespace {

using tessak::testing::IsolatedHome;

// Each test gets a fresh IsolatedHome. SetUp must succeed before any test loads the manifest from
// home.app_data(), because every test below reads or rewrites members[0] of that manifest's
// roster.
class RoleGate : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(current_workspace(std::nullopt)); }

  // Member 0 of the roster stands for the local member here. The changed manifest is written back
  // to disk because gate reads the role through the kept opening, not through this local copy.
  void set_local_role(WorkspaceRole role) {
    auto manifest = load_manifest(home.app_data()).value().value();
    manifest.team.members[0].role = role;
    ASSERT_TRUE(write_manifest(home.app_data(), manifest));
  }
  // Folds the Status into one string ("allowed" or the refusal text), so a single EXPECT_EQ checks
  // both the outcome and the wording.
  std::string gate(std::string_view action, bool (*may)(WorkspaceRole)) {
    auto status = gate_of(active, action, may);
    return status ? "allowed" : status.error().text();
  }
  // The role gate as the commands run it: the role of the kept opening of the active workspace.
  static Status gate_of(KeptWorkspace& kept, std::string_view action, bool (*may)(WorkspaceRole)) {
    // TRY returns the error of current() as the gate's own refusal, so a workspace that cannot be
    // opened never reaches the role check.
    const auto workspace = TRY(kept.current());
    return require_role_of(workspace->role, action, may);
  }

  // home is declared before active, so it is built first and destroyed last; the kept opening
  // never outlives the isolated folder it reads.
  IsolatedHome home;
  KeptWorkspace active;
};

TEST_F(RoleGate, RefusalsNameTheRoleAndTheAction) {
  set_local_role(WorkspaceRole::Reader);
  // The refusal text is built from the role name followed by the action exactly as the caller
  // passed it.
  EXPECT_EQ(gate("edit inventory", role_may_operate), "workspace role Reader cannot edit inventory");
  set_local_role(WorkspaceRole::Operator);
  EXPECT_EQ(gate("edit inventory", role_may_operate), "allowed");
  // Operator passes role_may_operate but fails role_may_audit, and Auditor below is the reverse,
  // so neither predicate implies the other.
  EXPECT_EQ(gate("read audit activity", role_may_audit), "workspace role Operator cannot read audit activity");
  set_local_role(WorkspaceRole::Auditor);
  EXPECT_EQ(gate("read audit activity", role_may_audit), "allowed");
  EXPECT_EQ(gate("use secrets", role_may_operate), "workspace role Auditor cannot use secrets");
}

TEST_F(RoleGate, MemberManagementIsForOwnersAndAdmins) {
  // The context is built straight from disk rather than through the kept opening, so the loops can
  // change roles in memory without writing the manifest.
  WorkspaceContext context{open_root_as_given(home.app_data()).value(), load_manifest(home.app_data()).value().value(), {}, {}};
  auto& manifest = context.manifest;
  for (const auto role : {WorkspaceRole::Owner, WorkspaceRole::Admin}) {
    manifest.team.members[0].role = role;
    EXPECT_TRUE(require_member_manager(context));
  }
  for (const auto role : {WorkspaceRole::Operator, WorkspaceRole::Reader, WorkspaceRole::Auditor}) {
    manifest.team.members[0].role = role;
    EXPECT_EQ(require_member_manager(context).error().text(), "only workspace owners and admins can manage members");
  }
  // created_by now names no member on the roster. Although members[0] still holds Auditor from the
  // last loop, member management passes and current_role reads Owner.
  manifest.team.created_by = "mem_gone";
  EXPECT_TRUE(require_member_manager(context));
  EXPECT_EQ(current_role(context), WorkspaceRole::Owner);
}

// Installations sharing a folder each act as the member bound to their own device.
TEST_F(RoleGate, TheLocalMemberIsTheOneBoundToThisDeviceElseTheCreator) {
  WorkspaceContext context{open_root_as_given(home.app_data()).value(), load_manifest(home.app_data()).value().value(), {}, {}};
  auto& team = context.manifest.team;
  team.members[0].device_id = "dev_00000000000000aa";
  // Adds a second member bound to its own device, so each device in the cases resolves to a
  // different roster entry.
  team.members.push_back({"mem_b", "Bea", {}, WorkspaceRole::Reader, "active", "t", "dev_00000000000000bb", {}});
  const struct {
    const char* device;
    const char* member;
    WorkspaceRole role;
  } cases[] = {{"dev_00000000000000bb", "mem_b", WorkspaceRole::Reader},
               {"dev_00000000000000aa", "local-owner", WorkspaceRole::Owner},
               {"dev_00000000000000cc", "local-owner", WorkspaceRole::Owner},
               {"", "local-owner", WorkspaceRole::Owner}};
  // Device bb resolves to mem_b (Reader), device aa to the first member, and both the unknown
  // device cc and an empty id fall back to the creator, local-owner, as Owner.
  for (const auto& c : cases) {
    context.local_device_id = c.device;
    EXPECT_EQ(current_member_id(context), c.member) << c.device;
    EXPECT_EQ(current_role(context), c.role) << c.device;
  }
  // Bound to mem_b, the local member is a Reader, so management is refused even though the creator
  // is an Owner.
  context.local_device_id = "dev_00000000000000bb";
  EXPECT_EQ(require_member_manager(context).error().text(), "only workspace owners and admins can manage members");
}

TEST_F(RoleGate, ARosterWithoutTheLocalMemberPassesAsOwner) {
  auto manifest = load_manifest(home.app_data()).value().value();
  manifest.team.members[0].role = WorkspaceRole::Reader;
  // Dropping the device binding and pointing created_by at an absent member leaves no roster entry
  // for this installation.
  manifest.team.members[0].device_id.reset();
  manifest.team.created_by = "mem_gone";
  ASSERT_TRUE(write_manifest(home.app_data(), manifest));
  // The Reader mark on members[0] does not block, because that entry is no longer the local
  // member.
  EXPECT_EQ(gate("edit the Notebook", role_may_operate), "allowed");
}

// Gated commands on worker threads rewrite the manifest while the main loop registers
// workspaces; no reader may ever see a torn file and no update may be lost.
TEST_F(RoleGate, ConcurrentOpeningsNeverTearTheManifestOrTheRegistry) {
  // The active workspace is a folder that no opening has prepared yet.
  const auto race = home.dir() / "race";
  // The race folder is registered and made active but never opened, so the first openings racing
  // on it are the ones that prepare it.
  std::filesystem::create_directories(race);
  auto registry = load_registry().value();
  registry.workspaces.push_back({"ws_race", "Race", race.string()});
  registry.active_workspace_id = "ws_race";
  ASSERT_TRUE(save_registry(registry));
  std::atomic<bool> stop = false;
  std::atomic<int> torn = 0;
  // Parses both files in a loop until stopped. A read that fails is not counted; only text that
  // was read but does not parse counts as torn.
  std::thread reader([&] {
    while (!stop) {
      for (const auto& file : {race / "tessak.workspace.json", home.app_data() / "workspaces.json"}) {
        auto text = read_file_text(file);
        if (text && !json::parse(*text)) ++torn;
      }
    }
  });
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i) {
    // Four threads of four rounds each give sixteen gate checks interleaved with sixteen
    // current_workspace calls that touch the registry.
    workers.emplace_back([&] {
      for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(gate_of(active, "edit inventory", role_may_operate));
        EXPECT_TRUE(current_workspace(std::nullopt));
      }
    });
  }
  // Workers are joined before stop is set, so the reader overlaps every write the workers make.
  for (auto& worker : workers) worker.join();
  stop = true;
  reader.join();
  EXPECT_EQ(torn, 0);
  const auto manifest = load_manifest(race).value().value();
  // Exactly one crypto epoch: however many openings prepared the folder concurrently, only one
  // epoch survives in the manifest.
  EXPECT_EQ(manifest.crypto.epochs.size(), 1u);
  // One device only, however many openings raced to make it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(race / ".tessak" / "devices"),
                          std::filesystem::directory_iterator()),
            2);
}

}  // namespace
}  // namespace tessak
