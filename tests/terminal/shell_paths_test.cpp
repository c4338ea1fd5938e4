// tessak-label: threaded

#include <gtest/gtest.h>

#include "common/unicode.hpp"
#include "support/scoped_env.hpp"
#include "terminal/terminal_sessions.hpp"

namespace tessak {
namespace {

// Only a "~/" prefix is replaced. A bare "~", "~bob/…", relative and absolute paths, the empty
// string and a tilde in the middle all stay as they are.
TEST(TerminalShellPaths, ExpandHomeReplacesOnlyALeadingTildeSlash) {
  testing::ScopedEnv env;
  env.set("HOME", "/home/ann");
  struct Case {
    const char* path;
    const char* expanded;
  };
  const Case cases[] = {
      {"~/.ssh/id_ed25519", "/home/ann/.ssh/id_ed25519"},
      {"~/", "/home/ann/"},
      {"~", "~"},
      {"~bob/.ssh/id", "~bob/.ssh/id"},
      {".ssh/id", ".ssh/id"},
      {"/etc/ssh/key", "/etc/ssh/key"},
      {"", ""},
      {"a/~/b", "a/~/b"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand_home(c.path), c.expanded) << c.path;

  // A HOME ending in "/" is not doubled: "/home/ann/" and "~/k" give "/home/ann/k".
  env.set("HOME", "/home/ann/");
  EXPECT_EQ(expand_home("~/k"), "/home/ann/k");
}

// An empty HOME and an unset HOME both give the same non-empty folder.
TEST(TerminalShellPaths, HomeFolderFallsBackToTheAccountRecord) {
  testing::ScopedEnv env;
  env.set("HOME", "");
  const auto home = home_folder();
  ASSERT_TRUE(home);
  EXPECT_FALSE(home->empty());
  env.unset("HOME");
  EXPECT_EQ(home_folder(), home);
}

// SHELL is used whenever it is valid UTF-8, even when empty. The invalid byte 0xFF, or no SHELL at
// all, falls back to /bin/bash.
TEST(TerminalShellPaths, DefaultShellComesFromShellWhenItIsText) {
  testing::ScopedEnv env;
  env.set("SHELL", "/usr/bin/fish");
  EXPECT_EQ(default_shell(), "/usr/bin/fish");
  env.set("SHELL", "");
  EXPECT_EQ(default_shell(), "");
  env.set("SHELL", "/bin/\xff");
  EXPECT_EQ(default_shell(), "/bin/bash");
  env.unset("SHELL");
  EXPECT_EQ(default_shell(), "/bin/bash");
}

// The value is wrapped in single quotes, and each inner ' becomes '\'' so that nothing inside is
// special to the shell.
TEST(TerminalShellPaths, ShellQuoteMakesOneWordOfAnyValue) {
  EXPECT_EQ(shell_quote("plain"), "'plain'");
  EXPECT_EQ(shell_quote(""), "''");
  EXPECT_EQ(shell_quote("it's"), "'it'\\''s'");
  EXPECT_EQ(shell_quote("''"), "''\\'''\\'''");
  EXPECT_EQ(shell_quote("$(x) `y` \"z\" ;|&\n\\"), "'$(x) `y` \"z\" ;|&\n\\'");
}

// Each invalid or cut-off sequence becomes one or more U+FFFD. "\xE2\x28\xA1" gives a replacement,
// "(", then another.
TEST(TerminalOutputText, EachReadIsDecodedOnItsOwnWithMaximalSubparts) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain ascii", "plain ascii"},
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},
      // A euro sign cut between two reads: both halves become replacements.
      {"ab\xE2\x82", "ab" + r},
      {"\xAC" "cd", r + "cd"},
      {"\xF0\x9F\x98", r},
      {"\xC0\xAF", r + r},
      {"\xED\xA0\x80", r + r + r},
      {"\xF4\x90\x80\x80", r + r + r + r},
      {"a\xFF" "b", "a" + r + "b"},
      {"\xE2\x28\xA1", r + "(" + r},
  };
  for (const auto& c : cases) EXPECT_EQ(to_valid_utf8(c.bytes), c.text);
}

}  // namespace
}  // namespace tessak
