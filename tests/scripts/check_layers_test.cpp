/*
 * Runs the scripts/check-layers script on a small copied tree and checks its exact output and exit
 * status. SetUp writes the layer lines into CMakeLists.txt and builds a src/ tree. Each test then
 * rewrites files and calls run_check, which runs the script through popen with error output merged
 * in. A passing tree prints nothing and exits 0. Each broken include prints one line naming the
 * file and line, then a total line follows and the exit status is 1.
 */
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;

// Missing parent folders are created first, and binary mode writes the newlines exactly as given.
void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// status stays -1 when popen fails or the script does not exit normally, so such a run never looks
// like 0 or 1.
struct CheckRun {
  int status = -1;
  std::string output;
};

// A tree of its own for scripts/check-layers: a copy of the script, the layer lines below, and
// src/ with a walled folder `b` (surface b.hpp, internal inner.hpp), an unwalled folder `c`, and
// `d`, which declares the debt of still including b's internals.
class CheckLayers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The script is copied into the temp tree, so it checks this tree rather than the real one.
    const fs::path script = root() / "scripts" / "check-layers";
    fs::create_directories(script.parent_path());
    fs::copy_file(fs::path(TESSAK_SOURCE_DIR) / "scripts" / "check-layers", script);
    write_file(root() / "cmake" / "layers.cmake", "function(tessak_layer name)\nendfunction()\n");
    write_file(root() / "CMakeLists.txt",
               "tessak_layer(b DEPENDS common SURFACE b.hpp)  # b's other headers are its own\n"
               "tessak_layer(c DEPENDS common)\n"
               "tessak_layer(a DEPENDS b c\n"
               "               LIBRARIES SQLite::SQLite3)\n"
               "tessak_layer(d DEPENDS b INTERNALS_OF b)\n");
    // b.cpp includes b's internal header two ways, which its own folder may do. d.cpp includes it
    // too, passing under INTERNALS_OF b, and none of these files may be refused in any case below.
    write_file(root() / "src" / "b" / "b.hpp", "#pragma once\n#include \"b/inner.hpp\"\n");
    write_file(root() / "src" / "b" / "inner.hpp", "#pragma once\n");
    write_file(root() / "src" / "b" / "b.cpp", "#include \"b/inner.hpp\"\n#include \"inner.hpp\"\n");
    write_file(root() / "src" / "c" / "c.hpp", "#pragma once\n");
    write_file(root() / "src" / "d" / "d.cpp", "#include \"b/inner.hpp\"\n");
  }

  const fs::path& root() const { return dir_.path(); }

  CheckRun run_check() const {
    CheckRun run;
    // The path is single-quoted for the shell, and 2>&1 sends error output into the same pipe, so
    // output holds everything printed in order.
    const std::string command = "'" + (root() / "scripts" / "check-layers").string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[512];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    // A run ended by a signal reports -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

 private:
  testing::TempDir dir_;
};

// Each case replaces src/a/a.cpp and reruns the whole check. Layer a depends on b and c and
// declares SQLite, so sqlite3.h and standard headers pass while an OpenSSL header is refused. The
// include inside a comment is not counted, and "a/sub/../a.hpp" passes because it never leaves
// src/a/.
TEST_F(CheckLayers, RefusesAnotherFoldersInternalHeaderAndNothingElse) {
  struct Case {
    const char* source;  // src/a/a.cpp
    const char* refusal;  // the one line printed, empty when the tree passes
  };
  const Case cases[] = {
      {"#include \"b/b.hpp\"\n#include \"c/c.hpp\"\n", ""},
      {"#include <sqlite3.h>\n#include <vector>\n", ""},
      {"// #include \"b/inner.hpp\" in a comment is no include\n", ""},
      {"#include \"b/b.hpp\"\n#include \"b/inner.hpp\"\n",
       "src/a/a.cpp:2: \"b/inner.hpp\" is internal to src/b/; include its surface (b/b.hpp)"},
      {"#  include <b/inner.hpp>\n",
       "src/a/a.cpp:1: \"b/inner.hpp\" is internal to src/b/; include its surface (b/b.hpp)"},
      {"#include \"../b/b.hpp\"\n",
       "src/a/a.cpp:1: \"../b/b.hpp\" leaves src/a/ by a relative path; include it by its folder's name"},
      // Through a folder's include root, which is a link to the folder: ".." leads into src/.
      {"#include <b/../c/c.hpp>\n",
       "src/a/a.cpp:1: <b/../c/c.hpp> leaves src/a/ by a relative path; include it by its folder's name"},
      {"#include <a/../b/inner.hpp>\n",
       "src/a/a.cpp:1: <a/../b/inner.hpp> leaves src/a/ by a relative path; include it by its folder's name"},
      {"#include <a/sub/../a.hpp>\n", ""},
      {"#include \"/usr/include/sqlite3.h\"\n",
       "src/a/a.cpp:1: \"/usr/include/sqlite3.h\" is included by an absolute path; include it by its folder's name"},
      {"#include <openssl/evp.h>\n",
       "src/a/a.cpp:1: <openssl/evp.h> belongs to OpenSSL::Crypto, which src/a/ does not declare in its tessak_layer "
       "line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    write_file(root() / "src" / "a" / "a.cpp", c.source);
    const auto run = run_check();
    if (std::string(c.refusal).empty()) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.output, "");
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.output, std::string(c.refusal) +
                                "\ncheck-layers: 1 include(s) break the walls between the folders of src/\n");
    }
  }
}

// An absolute path names no folder of src/; the lines and files after it are still checked.
TEST_F(CheckLayers, RefusesAbsolutePathsAndChecksOnAfterThem) {
  // The absolute path points at b's internal header, yet it is reported as absolute, not as
  // internal, in both bracket styles. c.cpp is reported too, after every line of a.cpp.
  const std::string absolute = (root() / "src" / "b" / "inner.hpp").string();
  write_file(root() / "src" / "a" / "a.cpp",
             "#include <" + absolute + ">\n#include \"" + absolute + "\"\n#include \"b/inner.hpp\"\n");
  write_file(root() / "src" / "c" / "c.cpp", "#include \"b/inner.hpp\"\n");
  const auto run = run_check();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output,
            "src/a/a.cpp:1: <" + absolute + "> is included by an absolute path; include it by its folder's name\n"
            "src/a/a.cpp:2: \"" + absolute + "\" is included by an absolute path; include it by its folder's name\n"
            "src/a/a.cpp:3: \"b/inner.hpp\" is internal to src/b/; include its surface (b/b.hpp)\n"
            "src/c/c.cpp:1: \"b/inner.hpp\" is internal to src/b/; include its surface (b/b.hpp)\n"
            "check-layers: 4 include(s) break the walls between the folders of src/\n");
}

TEST_F(CheckLayers, NamesEveryHeaderOfTheSurfaceWhenItRefuses) {
  // b's surface now has two headers, one in a subfolder. The subfolder's surface header passes,
  // and each refusal lists both surface headers in their declared order, even for an internal
  // header in that same subfolder.
  write_file(root() / "CMakeLists.txt",
             "tessak_layer(b SURFACE b.hpp more/other.hpp)\ntessak_layer(a DEPENDS b)\ntessak_layer(d INTERNALS_OF b)\n");
  write_file(root() / "src" / "b" / "more" / "other.hpp", "#pragma once\n");
  write_file(root() / "src" / "a" / "a.cpp",
             "#include \"b/more/other.hpp\"\n#include \"b/inner.hpp\"\n#include \"b/more/inner.hpp\"\n");
  const auto run = run_check();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output,
            "src/a/a.cpp:2: \"b/inner.hpp\" is internal to src/b/; include its surface (b/b.hpp, b/more/other.hpp)\n"
            "src/a/a.cpp:3: \"b/more/inner.hpp\" is internal to src/b/; include its surface (b/b.hpp, "
            "b/more/other.hpp)\n"
            "check-layers: 2 include(s) break the walls between the folders of src/\n");
}

}  // namespace
}  // namespace tessak
