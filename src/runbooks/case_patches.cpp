/*
 * Records where a text differs from its lower-cased form of equal length, and replays that record.
 * Each run is written as the count of equal bytes since the previous run, then the run's length,
 * then the run's original bytes. Counts use seven bits per byte, low bits first, with the top bit
 * set on every byte but the last.
 */
#include "runbooks/case_patches.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace tessak {
namespace {

// Equal bytes this close after a run join it: writing them costs less than a new run's counts.
constexpr std::size_t kJoinGap = 2;

// For example, 300 becomes 0xAC then 0x02.
void put_count(std::string& out, std::size_t value) {
  while (value >= 0x80) {
    out += static_cast<char>(0x80 | (value & 0x7F));
    value >>= 7;
  }
  out += static_cast<char>(value);
}

std::size_t get_count(std::string_view in, std::size_t& pos) {
  std::size_t value = 0;
  for (int shift = 0; pos < in.size(); shift += 7) {
    const auto byte = static_cast<unsigned char>(in[pos++]);
    value |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if (byte < 0x80) break;
  }
  return value;
}

}  // namespace

std::optional<std::string> case_patches(std::string_view original, std::string_view lowered) {
  if (original.size() != lowered.size()) return std::nullopt;
  std::string patches;
  std::size_t done = 0;  // where the last run ended
  auto at = done;
  while (true) {
    at = static_cast<std::size_t>(std::mismatch(original.begin() + static_cast<std::ptrdiff_t>(at), original.end(),
                                                lowered.begin() + static_cast<std::ptrdiff_t>(at)).first -
                                  original.begin());
    if (at == original.size()) break;
    // A run grows while another differing byte lies within kJoinGap bytes past its end. For "AbcD"
    // against "abcd" one run covers all four bytes, since the equal "bc" costs less than a second
    // run's two counts.
    auto end = at + 1;
    while (end < original.size()) {
      const auto next = std::min(original.size(), end + kJoinGap + 1);
      const auto differs = std::mismatch(original.begin() + static_cast<std::ptrdiff_t>(end),
                                         original.begin() + static_cast<std::ptrdiff_t>(next),
                                         lowered.begin() + static_cast<std::ptrdiff_t>(end));
      if (differs.first == original.begin() + static_cast<std::ptrdiff_t>(next)) break;
      end = static_cast<std::size_t>(differs.first - original.begin()) + 1;
    }
    // For "Hello World" the patches are 0, 1, "H", then 5, 1, "W": six bytes in all.
    put_count(patches, at - done);
    put_count(patches, end - at);
    patches.append(original.substr(at, end - at));
    done = at = end;
  }
  return patches;
}

std::string restore_case(std::string_view lowered, std::string_view patches) {
  std::string text(lowered);
  std::size_t at = 0;
  for (std::size_t pos = 0; pos < patches.size();) {
    at += get_count(patches, pos);
    // The length is held to the patch bytes left, and a run that reaches past the text stops the
    // replay, leaving the rest lower-cased.
    const auto length = std::min(get_count(patches, pos), patches.size() - pos);
    if (at + length > text.size()) break;
    std::memcpy(text.data() + at, patches.data() + pos, length);
    pos += length;
    at += length;
  }
  return text;
}

}  // namespace tessak
