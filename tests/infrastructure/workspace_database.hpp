#pragma once

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "application/app_state.hpp"
#include "common/sqlite/connection.hpp"
#include "support/temp_dir.hpp"
#include "workspace/database.hpp"

namespace tessak::testing {

// The workspace database as every workspace opens it: schema, foreign keys, WAL.
inline sqlite::Connection open_test_database(const std::filesystem::path& path) {
  auto connection = open_database(path);
  EXPECT_TRUE(connection) << connection.error().text();
  return std::move(*connection);
}

// An AppState over a fresh workspace database file in a temporary folder, and a second
// connection to the same file for looking at and tampering with rows from outside.
class WorkspaceDatabaseTest : public ::testing::Test {
 protected:
  TempDir dir_;
  std::filesystem::path db_path_ = dir_ / "tessak.db";
  AppState state_{open_test_database(db_path_)};
  sqlite::Connection outside_ = open_test_database(db_path_);

  void run(std::string_view sql) {
    const auto status = outside_.execute_batch(sql);
    ASSERT_TRUE(status) << status.error().text();
  }
};

}  // namespace tessak::testing
