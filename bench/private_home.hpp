#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tessak::bench {

// A private home, data folder and key store for the whole run of the benchmarks, made on first
// use and removed at exit: every benchmark of the run sees the same one, since the environment
// it is named in belongs to the process.
inline const std::filesystem::path& private_home() {
  static const std::filesystem::path home = [] {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "tessak-bench-XXXXXX").string();
    fs::path dir = ::mkdtemp(pattern.data());
    fs::create_directories(dir / "home");
    fs::create_directories(dir / "data");
    ::setenv("HOME", (dir / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    ::setenv("TESSAK_KEYSTORE", "file", 1);
    std::atexit([] { fs::remove_all(private_home()); });
    return dir;
  }();
  return home;
}

}  // namespace tessak::bench
