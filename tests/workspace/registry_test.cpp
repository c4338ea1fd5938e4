/*
 * Tests how the workspace registry loads and where it lives, each test in an IsolatedHome of its
 * own. A first load on an empty home writes one Personal workspace, rooted in the application data
 * folder, along with its manifest. A damaged registry file gives an error that names the line and
 * column, and the file is left untouched. The registry path follows the data home, or the home
 * folder when the data home is relative.
 */
#include "workspace/registry.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "common/files.hpp"
#include "support/isolated_home.hpp"
#include "workspace/manifest.hpp"

namespace tessak {
namespace {

using tessak::testing::IsolatedHome;

TEST(Registry, FirstLoadRegistersThePreparedApplicationDataWorkspace) {
  IsolatedHome home;
  auto registry = load_registry();
  ASSERT_TRUE(registry) << registry.error().text();
  EXPECT_EQ(registry->active_workspace_id, "local-default");
  ASSERT_EQ(registry->workspaces.size(), 1u);
  EXPECT_EQ(registry->workspaces[0].name, "Personal");
  EXPECT_EQ(registry->workspaces[0].root_path, home.app_data().string());

  // The comparison is byte-exact, so the two-space indentation and the key order
  // (activeWorkspaceId before workspaces; id, name, rootPath) are part of what is checked.
  EXPECT_EQ(read_file_text(home.app_data() / "workspaces.json").value(),
            "{\n  \"activeWorkspaceId\": \"local-default\",\n  \"workspaces\": [\n    {\n      \"id\": \"local-default\",\n"
            "      \"name\": \"Personal\",\n      \"rootPath\": \"" +
                home.app_data().string() + "\"\n    }\n  ]\n}");
  // Two layers are unwrapped, so the first load must already have written a manifest into the app
  // data folder.
  const auto manifest = load_manifest(home.app_data()).value().value();
  EXPECT_EQ(manifest.storage.kind, "local_app_data");
  EXPECT_EQ(manifest.crypto.current_epoch, 1u);
  ASSERT_EQ(manifest.crypto.epochs.size(), 1u);
  EXPECT_EQ(manifest.crypto.epochs[0].reason, "workspace_created");
}

TEST(Registry, DamagedRegistryIsAnErrorAndStaysAsItIs) {
  IsolatedHome home;
  std::filesystem::create_directories(home.app_data());
  const auto path = home.app_data() / "workspaces.json";
  // Column numbers point at the offending token's end: in the first case the null fills columns 22
  // to 25.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"activeWorkspaceId":null,"workspaces":[]})", "invalid type: null, expected a string at line 1 column 25"},
      {R"({"activeWorkspaceId":"a"})", "missing field `workspaces` at line 1 column 25"},
      {R"({"activeWorkspaceId":"a","workspaces":[{"id":"a","name":"n"}]})",
       "missing field `rootPath` at line 1 column 60"},
      {R"({"activeWorkspaceId":"a","workspaces":[],"workspaces":[]})", "duplicate field `workspaces` at line 1 column 56"},
  };
  for (const auto& [text, error] : cases) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    auto registry = load_registry();
    ASSERT_FALSE(registry) << text;
    EXPECT_EQ(registry.error().text(), error);
    // The text read back must match what was written, so a failed load never rewrites the damaged
    // file.
    EXPECT_EQ(read_file_text(path).value(), text);
  }
}

TEST(Registry, LivesInTheDataHomeOrUnderTheHomeFolder) {
  IsolatedHome home;
  EXPECT_EQ(registry_path().value(), home.dir() / "data" / "Tessak" / "workspaces.json");
  // A relative XDG_DATA_HOME does not count.
  home.env().set("XDG_DATA_HOME", "relative");
  // The fallback is the home folder's .local/share/Tessak.
  EXPECT_EQ(registry_path().value(), home.dir() / "home" / ".local/share/Tessak/workspaces.json");
}

}  // namespace
}  // namespace tessak
