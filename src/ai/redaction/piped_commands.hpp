#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "ai/redaction/password_options.hpp"
#include "ai/redaction/quote_strands.hpp"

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
// again. The echoes' searches share their strands (QuoteStrands): a search ends where its strand
// next meets an end outside quotes, each strand is searched once along the line, and the command
// after a pipe is read once for it.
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

  // By the outer quote: none, single, double.
  std::array<QuoteStrands<Strand>, 3> by_outer_{QuoteStrands<Strand>('\0'), QuoteStrands<Strand>('\''),
                                                QuoteStrands<Strand>('"')};
};

}  // namespace tessak
