/*
 * Checks AppError's two text forms for each kind. text() gives the user-facing line with a kind
 * prefix. debug() names the kind with its quoted, escaped message. OS errors add their number to
 * the text.
 */
#include "common/error.hpp"

#include <cerrno>

#include <gtest/gtest.h>

namespace tessak {
namespace {

TEST(AppError, DisplayAndDebugFormsOfEveryKind) {
  struct Case {
    AppError error;
    const char* display;
    const char* debug;
  };
  // Other has no prefix, and Locked and AlreadyInitialized carry no message, so their debug form
  // is the bare kind name.
  const Case cases[] = {
      {AppError::db("no such table: x"), "database error: no such table: x", R"(Db("no such table: x"))"},
      {AppError::crypto("bad"), "crypto error: bad", R"(Crypto("bad"))"},
      {AppError::locked(), "vault is locked", "Locked"},
      {AppError::already_initialized(), "vault already initialized", "AlreadyInitialized"},
      {AppError::not_found("server s1"), "not found: server s1", R"(NotFound("server s1"))"},
      {AppError::terminal("spawn"), "terminal error: spawn", R"(Terminal("spawn"))"},
      {AppError::io("no data dir"), "io error: no data dir", R"(Io("no data dir"))"},
      {AppError::network("timeout"), "network error: timeout", R"(Network("timeout"))"},
      {AppError::other("Request stopped."), "Request stopped.", R"(Other("Request stopped."))"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.text(), c.display);
    EXPECT_EQ(c.error.debug(), c.debug);
  }
}

TEST(AppError, DebugFormEscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(AppError::io("a\"b\\c\nd\te\x01").debug(), R"(Io("a\"b\\c\nd\te\u{1}"))");
}

TEST(AppError, OsErrorsCarryTheirNumber) {
  // The number is the OS code, 2 for ENOENT and 13 for permission denied as on Linux, after the
  // system's own message.
  EXPECT_EQ(app_error_from_errno(ENOENT).text(), "io error: No such file or directory (os error 2)");
  EXPECT_EQ(app_error_from_io(std::make_error_code(std::errc::permission_denied)).text(),
            "io error: Permission denied (os error 13)");
}

}  // namespace
}  // namespace tessak
