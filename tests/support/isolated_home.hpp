#pragma once

#include <filesystem>

#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace tessak::testing {

// Points HOME, XDG_DATA_HOME, TMPDIR and the key store at one temporary folder for the
// duration of a test, with a fixed user and host name.
class IsolatedHome {
 public:
  IsolatedHome() {
    std::filesystem::create_directories(dir_ / "home");
    std::filesystem::create_directories(dir_ / "data");
    std::filesystem::create_directories(dir_ / "tmp");
    env_.set("HOME", (dir_ / "home").string())
        .set("XDG_DATA_HOME", (dir_ / "data").string())
        .set("TMPDIR", (dir_ / "tmp").string())
        .set("TESSAK_KEYSTORE", "file")
        .set("USER", "tester")
        .set("HOSTNAME", "test-box")
        .unset("DBUS_SESSION_BUS_ADDRESS");
  }

  const TempDir& dir() const { return dir_; }
  std::filesystem::path app_data() const { return dir_ / "data" / "Tessak"; }
  std::filesystem::path key_store() const { return dir_ / "data" / "tessak-keystore"; }
  ScopedEnv& env() { return env_; }

 private:
  TempDir dir_;
  ScopedEnv env_;
};

}  // namespace tessak::testing
