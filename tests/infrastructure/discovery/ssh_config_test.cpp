/*
 * Tests the ssh config helpers that discovery uses. They split a line into keyword and value,
 * match a file name against a wildcard, compare paths by components, resolve an Include pattern to
 * files and walk includes depth first. collect_ssh_config_files appends to the vector it is given,
 * starting at depth 0, with the home folder used for ~ and for relative patterns.
 */
#include "infrastructure/discovery/ssh_config.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "infrastructure/fixture_files.hpp"
#include "support/temp_dir.hpp"

namespace tessak {
namespace {

using testing::TempDir;
using testing::write_fixture;

TEST(SplitSshConfigLine, SeparatorsQuotesAndEmptyParts) {
  struct Case {
    std::string line;
    std::optional<std::pair<std::string, std::string>> expected;
  };
  // Keyword and value split on white space or on = with spaces around it, and a second = is
  // skipped too. Quotes around the value are dropped. A # after the value stays as text, and
  // non-ASCII spaces count as white space. A line without a keyword or a non-empty value gives
  // nothing.
  const std::vector<Case> cases = {
      {"HostName example.org", std::pair{"HostName", "example.org"}},
      {"HostName=example.org", std::pair{"HostName", "example.org"}},
      {"  HostName  =  example.org  ", std::pair{"HostName", "example.org"}},
      {"HostName = = example.org", std::pair{"HostName", "example.org"}},
      {"HostName \"example.org\"", std::pair{"HostName", "example.org"}},
      {"HostName \"\"example.org\"", std::pair{"HostName", "example.org"}},
      {"Port 22 # office", std::pair{"Port", "22 # office"}},
      {"\xC2\xA0User\xE3\x80\x80" "alice\xE2\x80\xA8", std::pair{"User", "alice"}},
      {"# comment", std::nullopt},
      {"   ", std::nullopt},
      {"Host", std::nullopt},
      {"Host   ", std::nullopt},
      {"Host \"\"", std::nullopt},
      {"=value", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto parsed = split_ssh_config_line(c.line);
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.line;
    if (parsed) {
      EXPECT_EQ(parsed->keyword, c.expected->first) << c.line;
      EXPECT_EQ(parsed->value, c.expected->second) << c.line;
    }
  }
}

// The whole name must match, so a.conf.bak fails. * also covers a leading dot and an empty run, ?
// takes one UTF-8 character rather than one byte, and case counts.
TEST(WildcardMatch, WholeNamesCharacterByCharacter) {
  EXPECT_TRUE(wildcard_match("*", ".hidden"));
  EXPECT_TRUE(wildcard_match("*.conf", "a.conf"));
  EXPECT_TRUE(wildcard_match("*.conf", ".conf"));
  EXPECT_FALSE(wildcard_match("*.conf", "a.conf.bak"));
  EXPECT_TRUE(wildcard_match("h?st", "h\xC3\xB6st"));  // one character, two bytes
  EXPECT_FALSE(wildcard_match("h?st", "hst"));
  EXPECT_FALSE(wildcard_match("A*", "a"));
  EXPECT_TRUE(wildcard_match("a*b*c", "aXbYbZc"));
}

// Only empty and . components are ignored. .. is not resolved, so a path through it differs even
// when it reaches the same file.
TEST(SamePathComponents, IgnoresDoubledSlashesAndCurrentFolders) {
  EXPECT_TRUE(same_path_components("/h/.ssh//config", "/h/.ssh/./config/"));
  EXPECT_FALSE(same_path_components("/h/.ssh/config", "/h/.ssh/../.ssh/config"));
}

// Relative patterns resolve under ~/.ssh, and a quoted ~ pattern expands to home. Globs give
// regular files only, sorted, so .hidden comes before a, and the sub folder is skipped. ? matches
// a and b but not the seven-character .hidden. A wildcard in a folder part, a folder, an empty
// pattern or no home gives nothing.
TEST(ResolveIncludePattern, GlobsTakeRegularFilesSortedByName) {
  TempDir home;
  write_fixture(home.path(), ".ssh/conf.d/b", "");
  write_fixture(home.path(), ".ssh/conf.d/a", "");
  write_fixture(home.path(), ".ssh/conf.d/.hidden", "");
  std::filesystem::create_directories(home.path() / ".ssh/conf.d/sub");
  const auto ssh = home.path() / ".ssh";

  EXPECT_EQ(resolve_include_pattern("conf.d/*", home.path()),
            (std::vector<std::filesystem::path>{ssh / "conf.d/.hidden", ssh / "conf.d/a", ssh / "conf.d/b"}));
  EXPECT_EQ(resolve_include_pattern("\"~/.ssh/conf.d/?\"", home.path()),
            (std::vector<std::filesystem::path>{ssh / "conf.d/a", ssh / "conf.d/b"}));
  EXPECT_EQ(resolve_include_pattern((ssh / "conf.d/a").string(), home.path()),
            (std::vector<std::filesystem::path>{ssh / "conf.d/a"}));
  EXPECT_TRUE(resolve_include_pattern("*/a", home.path()).empty());  // wildcard in a folder
  EXPECT_TRUE(resolve_include_pattern("conf.d", home.path()).empty());  // a folder
  EXPECT_TRUE(resolve_include_pattern("", home.path()).empty());
  EXPECT_TRUE(resolve_include_pattern("conf.d/a", std::nullopt).empty());
}

// config includes first and second, and first leads to third, which includes config again without
// adding it twice. Files come in the order first met, each child right after its parent. self_loop
// appears once, and both the Include inside a Host block and the lowercase include are followed.
TEST(CollectSshConfigFiles, DepthFirstWithCyclesAndDepthLimit) {
  TempDir home;
  const auto ssh = home.path() / ".ssh";
  write_fixture(home.path(), ".ssh/config", "Include first second\nHost x\n  Include self_loop\n");
  write_fixture(home.path(), ".ssh/first", "include third\n");
  write_fixture(home.path(), ".ssh/third", "Include config\n");
  write_fixture(home.path(), ".ssh/second", "");
  write_fixture(home.path(), ".ssh/self_loop", "Include self_loop\n");

  std::vector<std::filesystem::path> files;
  collect_ssh_config_files(ssh / "config", files, 0, home.path());
  EXPECT_EQ(files, (std::vector<std::filesystem::path>{ssh / "config", ssh / "first", ssh / "third", ssh / "second",
                                                       ssh / "self_loop"}));
}

// Files f0 at depth 0 through f10 at depth 10 are listed, 11 in all, and f10's include of f11 is
// not followed.
TEST(CollectSshConfigFiles, StopsAfterTheFileAtDepthTen) {
  TempDir home;
  for (int i = 0; i < 12; ++i) write_fixture(home.path(), ".ssh/f" + std::to_string(i), "Include f" + std::to_string(i + 1) + "\n");
  std::vector<std::filesystem::path> files;
  collect_ssh_config_files(home.path() / ".ssh/f0", files, 0, home.path());
  ASSERT_EQ(files.size(), 11u);
  EXPECT_EQ(files.back(), home.path() / ".ssh/f10");
}

// A FIFO named by Include is left out, not opened, so only config remains.
TEST(CollectSshConfigFiles, SkipsPipesWithoutBlocking) {
  TempDir home;
  ASSERT_EQ(::mkfifo((home.path() / "pipe").c_str(), 0600), 0);
  write_fixture(home.path(), ".ssh/config", "Include " + (home.path() / "pipe").string() + "\n");
  std::vector<std::filesystem::path> files;
  collect_ssh_config_files(home.path() / ".ssh/config", files, 0, home.path());
  EXPECT_EQ(files.size(), 1u);
}

}  // namespace
}  // namespace tessak
