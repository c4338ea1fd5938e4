/*
 * Validates, repairs and decodes UTF-8 and encodes code points. read_sequence does the work: for
 * one position it returns how many bytes to consume, whether they are well formed, and the code
 * point. is_valid_utf8 and decode_utf8 stop at the first invalid sequence; utf8_lossy swaps each
 * one for U+FFFD and goes on after it.
 */
#include "common/unicode/utf8.hpp"

#include <cstdint>

namespace tessak {
namespace {

struct Sequence {
  std::size_t length;  // bytes consumed: the whole sequence, or its maximal invalid prefix
  bool valid;
  char32_t code_point;
};

bool in_range(std::uint8_t byte, std::uint8_t low, std::uint8_t high) { return byte >= low && byte <= high; }

// Reads one sequence at `pos`, following the Unicode table of well-formed byte sequences.
Sequence read_sequence(std::string_view bytes, std::size_t pos) {
  const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = at(pos);
  if (lead < 0x80) return {1, true, lead};

  // Here `needed` counts continuation bytes only, 1 to 3, and `value` starts with the payload bits
  // of the lead.
  std::size_t needed = 0;
  std::uint8_t second_low = 0x80;
  std::uint8_t second_high = 0xBF;
  char32_t value = 0;
  if (in_range(lead, 0xC2, 0xDF)) {
    needed = 1;
    value = lead & 0x1F;
  } else if (in_range(lead, 0xE0, 0xEF)) {
    needed = 2;
    value = lead & 0x0F;
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (in_range(lead, 0xF0, 0xF4)) {
    needed = 3;
    value = lead & 0x07;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    return {1, false, 0};
  }

  // On failure, returning i consumes the lead and the i - 1 good continuation bytes, which is the
  // maximal subpart. Each good byte shifts in 6 bits: E2 82 AC builds 2, then 130, then 0x20AC.
  for (std::size_t i = 1; i <= needed; ++i) {
    if (pos + i >= bytes.size()) return {i, false, 0};
    const std::uint8_t byte = at(pos + i);
    const bool ok = i == 1 ? in_range(byte, second_low, second_high) : in_range(byte, 0x80, 0xBF);
    if (!ok) return {i, false, 0};
    value = (value << 6) | (byte & 0x3F);
  }
  return {needed + 1, true, value};
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    const Sequence sequence = read_sequence(bytes, pos);
    if (!sequence.valid) return false;
    // The length is at least 1 in every case, so the loop always advances.
    pos += sequence.length;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const Sequence sequence = read_sequence(bytes, pos);
    if (sequence.valid) {
      out.append(bytes.substr(pos, sequence.length));
    } else {
      // One replacement per invalid sequence: E2 82 41 gives U+FFFD for E2 82, then the 41 is read
      // on its own.
      out += "\xEF\xBF\xBD";
    }
    pos += sequence.length;
  }
  return out;
}

std::optional<std::vector<char32_t>> decode_utf8(std::string_view text) {
  std::vector<char32_t> code_points;
  // Every code point takes at least one byte, so the byte count bounds the number of code points.
  code_points.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const Sequence sequence = read_sequence(text, pos);
    if (!sequence.valid) return std::nullopt;
    code_points.push_back(sequence.code_point);
    pos += sequence.length;
  }
  return code_points;
}

// U+1F600 becomes F0 9F 98 80: the lead carries the top 3 bits and each following byte carries 6.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace tessak
