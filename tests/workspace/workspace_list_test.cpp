/*
 * Tests listing, removal, folder deletion and onboarding status of registered workspaces inside an
 * isolated home. The fixture opens the active workspace's database into an AppState. make_current
 * creates a folder workspace under the temporary home and activates it through that state, so
 * entries are added after the default "local-default" in creation order. Removal and deletion
 * receive make_current_in(*state), and open_file checks which database the state's connection ends
 * on once the current entry is gone.
 */
#include "workspace/workspace_list.hpp"

#include <gtest/gtest.h>

#include "application/activation.hpp"
#include "support/database_file.hpp"
#include "support/isolated_home.hpp"
#include "workspace/database.hpp"
#include "workspace/registry.hpp"
#include "workspace/workspace_open.hpp"

namespace tessak {
namespace {

// Read apart from the call, so that the database lock is not held while the deletion makes
// another workspace current.
std::filesystem::path open_database_of(AppState& state) { return state.db.lock()->file_path(); }

using tessak::testing::database_file;
using tessak::testing::IsolatedHome;

// The file the state's connection has open, as its name resolves here: the connection reaches it
// through the descriptor of its folder.
std::string open_file(AppState& state) { return std::filesystem::canonical(database_file(state)).string(); }

class WorkspaceList : public ::testing::Test {
 protected:
  void SetUp() override {
    // In a fresh isolated home the active entry is the default one, so each test starts on its
    // database.
    const auto current = current_workspace(std::nullopt).value();
    state = std::make_unique<AppState>(open_database(current.database_path).value());
  }
  WorkspaceInfo make_current(const std::string& name) {
    // The folder is named after the workspace inside the temporary home, which lets tests check
    // root_path on disk.
    auto info = create_folder_workspace(name, (home.dir() / name).string()).value();
    // Activation also switches the state's connection, so the workspace made last is the one open.
    return activate_workspace(info, *state).value();
  }
  // Success collapses to "ok", so a single EXPECT_EQ can compare either outcome with an expected
  // error text.
  std::string error_of(const Result<WorkspaceInfo>& result) { return result ? "ok" : result.error().text(); }

  // Declared before state, so it is destroyed after it: the database closes before the isolated
  // home goes away.
  IsolatedHome home;
  std::unique_ptr<AppState> state;
};

TEST_F(WorkspaceList, ListsTheRegistryInOrderWithTheActiveEntry) {
  const auto ops = make_current("Ops");
  // Two entries: the default first, then Ops, which activation made active.
  auto list = list_workspaces().value();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, "local-default");
  EXPECT_FALSE(list[0].active);
  EXPECT_TRUE(list[1].active);
  // The summary's JSON keys come in the order id, name, rootPath, active.
  EXPECT_EQ(json::write(list)[1].dump(),
            R"({"id":")" + ops.id + R"(","name":"Ops","rootPath":")" + ops.root_path.string() + R"(","active":true})");
  auto registry = load_registry().value();
  // An active id that matches no entry leaves every summary inactive rather than making the
  // listing fail.
  registry.active_workspace_id = "nobody";
  ASSERT_TRUE(save_registry(registry));
  const auto none_active = list_workspaces().value();
  for (const auto& summary : none_active) EXPECT_FALSE(summary.active);
}

TEST_F(WorkspaceList, RemovingFromTheAppActivatesOnlyWhenTheCurrentOneGoes) {
  const auto ops = make_current("Ops");
  const auto dev = make_current("Dev");
  // Ops is not current, so Dev stays active, the open database stays Dev's and Ops' folder is kept
  // on disk.
  auto kept = workspace_remove_from_app(ops.id, std::nullopt, make_current_in(*state));
  ASSERT_TRUE(kept) << kept.error().text();
  EXPECT_EQ(kept->id, dev.id);
  EXPECT_EQ(open_file(*state), dev.database_path.string());
  EXPECT_TRUE(std::filesystem::exists(ops.root_path));

  // Dev is current, so its removal activates the default entry, whose database is tessak.db in the
  // app data folder.
  auto next = workspace_remove_from_app(dev.id, std::nullopt, make_current_in(*state));
  ASSERT_TRUE(next) << next.error().text();
  EXPECT_EQ(next->id, "local-default");
  EXPECT_EQ(open_file(*state), (home.app_data() / "tessak.db").string());
  EXPECT_EQ(error_of(workspace_remove_from_app("ws_none", std::nullopt, make_current_in(*state))),
            "not found: workspace ws_none");

  // Removing the only entry left still succeeds and returns it, and the registry keeps that one
  // entry.
  auto last = workspace_remove_from_app("local-default", std::nullopt, make_current_in(*state));
  ASSERT_TRUE(last) << last.error().text();
  EXPECT_EQ(last->id, "local-default");
  EXPECT_EQ(list_workspaces().value().size(), 1u);
}

TEST_F(WorkspaceList, DeletingAFolderNeedsItsNameAndNeverTouchesGuardedFolders) {
  // With a single registered entry this refusal comes before any check on the folder itself.
  EXPECT_EQ(error_of(delete_workspace_folder("local-default", "Personal", std::nullopt, open_database_of(*state), make_current_in(*state))),
            "the last registered workspace cannot be deleted from here");
  const auto ops = make_current("Ops");
  // Once a second entry exists, the default entry is still refused because its folder is the app
  // data one.
  EXPECT_EQ(error_of(delete_workspace_folder("local-default", "Personal", std::nullopt, open_database_of(*state), make_current_in(*state))),
            "the legacy app-data workspace folder cannot be deleted from Tessak");
  // The confirmation is case-sensitive; the call below shows that surrounding spaces are trimmed.
  EXPECT_EQ(error_of(delete_workspace_folder(ops.id, "ops", std::nullopt, open_database_of(*state), make_current_in(*state))),
            "workspace name confirmation did not match");
  EXPECT_EQ(error_of(delete_workspace_folder("ws_none", "x", std::nullopt, open_database_of(*state), make_current_in(*state))),
            "not found: workspace ws_none");

  auto after = delete_workspace_folder(ops.id, "  Ops  ", std::nullopt, open_database_of(*state), make_current_in(*state));
  ASSERT_TRUE(after) << after.error().text();
  EXPECT_EQ(after->id, "local-default");
  EXPECT_FALSE(std::filesystem::exists(ops.root_path));
  // Deleting the current workspace moves the state back onto the default database.
  EXPECT_EQ(open_file(*state), (home.app_data() / "tessak.db").string());

  // Registry entries that name the home folder or a folder holding the application data.
  for (const auto& guarded : {home.dir() / "home", home.dir() / "data"}) {
    auto registry = load_registry().value();
    // Each pass appends an entry under the fixed id "ws_guarded", whose name is the confirmation
    // text.
    registry.workspaces.push_back({"ws_guarded", "Workspace", guarded.string()});
    ASSERT_TRUE(save_registry(registry));
    EXPECT_TRUE(error_of(delete_workspace_folder("ws_guarded", "Workspace", std::nullopt, open_database_of(*state), make_current_in(*state)))
                    .starts_with("this folder cannot be deleted from Tessak"));
    // The refusal leaves the folder in place.
    EXPECT_TRUE(std::filesystem::exists(guarded));
    // Unregistering frees the id so the next pass can append it again.
    ASSERT_TRUE(unregister_workspace("ws_guarded"));
  }
}

TEST_F(WorkspaceList, OnboardingStatusFollowsTheStateFileAndTheActiveRoot) {
  // A fresh home has no onboarding record, so the first-run choice is reported.
  auto first = workspace_onboarding_status().value();
  EXPECT_EQ(first.reason, "first_run_workspace_choice");
  const auto json = json::write(first);
  // The suggestion is a Personal folder under home's Tessak folder; the legacy root is the app
  // data folder.
  EXPECT_EQ(json.dump(), R"({"needsOnboarding":true,"reason":"first_run_workspace_choice","suggestedName":"Personal",)"
                         R"("suggestedRootPath":")" + (home.dir() / "home/Tessak/Personal").string() +
                         R"(","legacyRootPath":")" + home.app_data().string() + R"("})");
  ASSERT_TRUE(record_onboarding_complete());
  // Once completion is recorded, no reason is given while the active root exists.
  EXPECT_FALSE(workspace_onboarding_status().value().reason);
  const auto ops = make_current("Ops");
  std::filesystem::remove_all(ops.root_path);
  // Removing the active workspace's folder brings onboarding back with its own reason.
  EXPECT_EQ(workspace_onboarding_status().value().reason, "missing_workspace_root");
}

}  // namespace
}  // namespace tessak
