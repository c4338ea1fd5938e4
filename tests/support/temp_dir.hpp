#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace tessak::testing {

// A private folder removed with everything in it when the test ends.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessak-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// An isolated home for a test host: HOME, XDG_DATA_HOME, TMPDIR and the key store all point
// inside one temporary folder; the host reaches no address but loopback.
inline std::vector<std::string> isolated_environment(const TempDir& dir) {
  std::filesystem::create_directories(dir / "home");
  std::filesystem::create_directories(dir / "data");
  std::filesystem::create_directories(dir / "tmp");
  return {
      "HOME=" + (dir / "home").string(),
      "XDG_DATA_HOME=" + (dir / "data").string(),
      "TMPDIR=" + (dir / "tmp").string(),
      "TESSAK_KEYSTORE=file",
      "TESSAK_LOOPBACK_ONLY=1",
  };
}

// The same for a machine with a user and host name of its own (the host name labels conflict
// copies and devices).
inline std::vector<std::string> isolated_environment(const TempDir& dir, const std::string& user,
                                                     const std::string& host_name) {
  auto env = isolated_environment(dir);
  env.push_back("USER=" + user);
  env.push_back("HOSTNAME=" + host_name);
  return env;
}

}  // namespace tessak::testing
