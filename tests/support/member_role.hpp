#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/files.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_process.hpp"

namespace tessak::testing {

// The manifest of the application-data workspace of an isolated home.
inline std::filesystem::path app_data_manifest(const TempDir& dir) {
  return dir / "data" / "Tessak" / "tessak.workspace.json";
}

// Gives the first member the manifest lists (the local member of a fresh workspace) another
// role, editing the file as a collaborator sharing the folder could.
inline void set_member_role(const std::filesystem::path& manifest_path, const std::string& role) {
  auto text = read_file_text(manifest_path).value();
  const auto at = text.find("\"role\": \"");
  ASSERT_NE(at, std::string::npos);
  const auto end = text.find('"', at + 9);
  text.replace(at + 9, end - at - 9, role);
  std::ofstream(manifest_path, std::ios::trunc) << text;
}

// Starts a test host once, so that the application-data workspace exists, then gives its local
// member the role.
inline void start_with_member_role(const std::vector<std::string>& env, const TempDir& dir, const std::string& role) {
  {
    TesthostProcess host(env);
    ASSERT_TRUE(host.call("workspace_info").ok);
    ASSERT_EQ(host.finish(), 0);
  }
  set_member_role(app_data_manifest(dir), role);
}

}  // namespace tessak::testing
