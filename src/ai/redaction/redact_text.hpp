#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ai/redaction/secret_kind.hpp"

namespace tessak {

inline constexpr std::string_view kRedactedText = "[REDACTED]";

struct Redaction {
  std::string text;
  RedactionTally tally;
};

// Rewrites the text line by line, replacing what looks like a secret (a private key block,
// a value assigned to a secret name, a password in a URL, a header, a program's option or
// argument, what is fed to a program that reads a password on its input, a SQL statement, a
// configuration directive or a password file, a token of a known credential form) with
// "[REDACTED]". What only refers to a secret, and programs' messages, stay as they were.
// Line ends become single line feeds; a final line end is kept only when there was one.
// One pass over each line, no backtracking: safe on a terminal line of any length.
Redaction redact_text(std::string_view text);

}  // namespace tessak
