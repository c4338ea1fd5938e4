#include "common/utf8_lossy.hpp"

#include <cstdint>

namespace tessak {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct LeadRule {
  int length;  // 0: never valid as a first byte
  std::uint8_t second_low;
  std::uint8_t second_high;
};

// The second byte's range depends on the lead, which rules out overlong forms, surrogates and
// values above U+10FFFF at the earliest byte.
LeadRule lead_rule(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  return {0, 0, 0};
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  const std::size_t size = bytes.size();
  while (i < size) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    if (lead < 0x80) {
      std::size_t end = i + 1;
      while (end < size && static_cast<std::uint8_t>(bytes[end]) < 0x80) ++end;
      out.append(bytes.substr(i, end - i));
      i = end;
      continue;
    }
    const LeadRule rule = lead_rule(lead);
    if (rule.length == 0) {
      out.append(kReplacement);
      ++i;
      continue;
    }
    // Count the bytes that still fit a well-formed sequence.
    int valid = 1;
    while (valid < rule.length && i + valid < size) {
      const auto byte = static_cast<std::uint8_t>(bytes[i + valid]);
      const bool fits = valid == 1 ? (byte >= rule.second_low && byte <= rule.second_high)
                                   : (byte >= 0x80 && byte <= 0xBF);
      if (!fits) break;
      ++valid;
    }
    if (valid == rule.length) {
      out.append(bytes.substr(i, static_cast<std::size_t>(valid)));
    } else {
      out.append(kReplacement);
    }
    i += static_cast<std::size_t>(valid);
  }
  return out;
}

}  // namespace tessak
