#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tessak {

// Searches that start at many places of one long line and each stop at a byte outside quotes
// ("'sh -c echo " many times over, each echo looking for its pipe, each shell's quoted command
// for its close) would each read the rest of the line again. They are shared instead, so that
// each byte is read a bounded number of times: a search is outside quotes or inside single or
// double ones, and each quote swaps two of these states and keeps the third (a backslash escapes
// the next byte in all of them alike). So the searches that start at different places of a line
// follow one of three strands, which stay in three different states at every byte; a search that
// starts at a byte is the strand that is outside quotes there, and what a search along a strand
// found holds for every later search along it that starts before that.
//
// `outer` is the quote around the searches, if any: it changes no state (a search that stops at
// it stops there whatever its state), and inside double quotes a backslash escapes.
class StrandStates {
 public:
  explicit StrandStates(char outer) : outer_(outer) {}

  struct Strand {
    std::size_t index = 0;
    // The strands start again here: what was found along them holds no more.
    bool afresh = false;
  };

  // The strand that a search starting at `from` follows. Asked for places further and further
  // along one line; a line at another place starts afresh, and so does a place behind the last
  // one or on a byte taken as escaped (neither happens for an echo's word or a quoted command).
  Strand strand_at(std::string_view line, std::size_t from);

 private:
  char outer_;
  const char* line_ = nullptr;
  std::size_t line_size_ = 0;
  std::size_t at_ = 0;
  std::array<char, 3> states_{};
};

// What the searches along each strand have found, kept by strand. A default `Found` is one of a
// strand not searched yet.
template <typename Found>
class QuoteStrands {
 public:
  explicit QuoteStrands(char outer) : states_(outer) {}

  // What has been found along the strand that a search starting at `from` follows.
  Found& at(std::string_view line, std::size_t from) {
    const StrandStates::Strand strand = states_.strand_at(line, from);
    if (strand.afresh) found_.fill(Found{});
    return found_[strand.index];
  }

 private:
  StrandStates states_;
  std::array<Found, 3> found_{};
};

}  // namespace tessak
