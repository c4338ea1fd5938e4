#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "ai/redaction/password_options.hpp"

namespace tessak {

// The command after the pipe that an echo or printf writes into, as far as the redactor asks:
// the form in which it reads a password on its standard input, if it does.
struct PipeReader {
  std::optional<PasswordForm> password_form;
};

// What the echo and printf words of one line write into through a pipe ("echo PW | sudo -S …",
// "bash -c \"echo PW | chpasswd\""). An echo's operands run to the first ";", "&" or "|" outside
// quotes, or to the quote that closes the argument holding it (`outer`, the quote the echo's
// word opens with), or to the end of the shell's quoted command it is in (`limit`).
//
// A long line may hold an echo at every repetition of a form ("'sh -c echo " many times over, a
// quoted command that never closes), and each echo's search would read the rest of the line
// again. The searches are shared instead, so that each byte is read a bounded number of times:
// a search is outside quotes or inside single or double ones, and each quote swaps two of these
// states and keeps the third (a backslash escapes the next byte in all of them alike). So the
// searches that start at different places of a line follow one of three strands, which stay in
// three different states at every byte; a search that starts at a byte is the strand that is
// outside quotes there, and it ends where that strand next meets an end outside quotes. Each
// strand is searched once along the line, and the command after a pipe is read once for it.
class PipedCommands {
 public:
  // Where the echo whose word ends at `from` pipes into, when its operands end in a pipe before
  // `limit`; nothing when they end otherwise. Asked for words further and further along one line;
  // a line at another place starts afresh.
  std::optional<PipeReader> reader_after(std::string_view line, std::size_t from, char outer, std::size_t limit);

 private:
  static constexpr std::size_t kNone = std::string_view::npos;

  // What one strand's search has found: the first end at or after `from`, then the end of the
  // command after it, and the form of that command up to where it was last read.
  struct Strand {
    std::size_t from = kNone;
    std::size_t end = 0;
    std::size_t next_end = kNone;
    std::size_t reader_to = kNone;
    std::optional<PasswordForm> form;
  };

  // The strands of the searches of one outer quote on one line: where each is in its states, up
  // to `at`.
  struct Strands {
    const char* line = nullptr;
    std::size_t line_size = 0;
    std::size_t at = 0;
    std::array<char, 3> states{};
    std::array<Strand, 3> found;
  };

  // The strand that a search starting at `from` follows.
  static Strand& strand_at(Strands& strands, std::string_view line, std::size_t from, char outer);

  // By the outer quote: none, single, double.
  std::array<Strands, 3> by_outer_;
};

}  // namespace tessak
