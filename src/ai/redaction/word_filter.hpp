#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace tessak {

// A summary of a set of words by their first letter (either case) and length, built at compile
// time from the words themselves: `may_be` is false for a word that can be none of them, which
// settles most words of a line with one look-up before any comparison.
class WordFilter {
 public:
  // `prefix`: the word begins a family of longer words ("mysql" for "mysqldump").
  constexpr void add(std::string_view word, bool prefix = false) {
    const std::uint64_t lengths =
        prefix ? ~std::uint64_t{0} << std::min<std::size_t>(word.size(), kLongest) : std::uint64_t{1} << word.size();
    const char first = word.front();
    lengths_[static_cast<unsigned char>(first)] |= lengths;
    if (first >= 'a' && first <= 'z') lengths_[static_cast<unsigned char>(first - 'a' + 'A')] |= lengths;
  }

  constexpr bool may_be(std::string_view word) const {
    return !word.empty() &&
           ((lengths_[static_cast<unsigned char>(word.front())] >> std::min<std::size_t>(word.size(), kLongest)) & 1);
  }

 private:
  // Longer words count as this long.
  static constexpr std::size_t kLongest = 63;
  std::array<std::uint64_t, 256> lengths_{};
};

}  // namespace tessak
