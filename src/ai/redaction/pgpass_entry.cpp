#include "ai/redaction/pgpass_entry.hpp"

#include <algorithm>
#include <array>

namespace tessak {
namespace {

constexpr std::size_t kFields = 5;

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A name that starts with a letter ("db", "db.internal") or holds a dot ("10.0.0.5"), not a
// time ("12:30:00") or a date.
bool is_host_field(std::string_view host) {
  if (host == "*" || host.starts_with('/')) return true;
  if (host.empty() || (!is_letter(host.front()) && host.find('.') == std::string_view::npos)) return false;
  return std::all_of(host.begin(), host.end(),
                     [](char c) { return is_letter(c) || is_digit(c) || c == '.' || c == '-' || c == '_'; });
}

bool is_port_field(std::string_view port) {
  return port == "*" || (!port.empty() && port.size() <= 5 &&
                         std::all_of(port.begin(), port.end(), is_digit));
}

// An IPv6 address of five groups has the same shape.
bool is_hex_group(std::string_view field) {
  return !field.empty() && field.size() <= 4 && std::all_of(field.begin(), field.end(), is_hex_digit);
}

// The next colon from `from` that no backslash escapes.
std::size_t unescaped_colon(std::string_view word, std::size_t from) {
  for (std::size_t pos = from; pos < word.size(); ++pos) {
    if (word[pos] == '\\') ++pos;
    else if (word[pos] == ':') return pos;
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<ValueSpan> pgpass_password(std::string_view word) {
  // Field by field, so that most words with a colon (times, addresses) are refused at the first.
  std::array<std::string_view, kFields> fields{};
  std::size_t start = 0;
  for (std::size_t i = 0; i + 1 < kFields; ++i) {
    const std::size_t colon = unescaped_colon(word, start);
    if (colon == std::string_view::npos) return std::nullopt;
    fields[i] = word.substr(start, colon - start);
    const bool valid = i == 0 ? is_host_field(fields[i]) : i == 1 ? is_port_field(fields[i]) : !fields[i].empty();
    if (!valid) return std::nullopt;
    start = colon + 1;
  }
  fields[kFields - 1] = word.substr(start);
  if (fields[kFields - 1].empty() || unescaped_colon(word, start) != std::string_view::npos) return std::nullopt;
  if (std::all_of(fields.begin(), fields.end(), is_hex_group)) return std::nullopt;
  return ValueSpan{start, word.size() - start};
}

}  // namespace tessak
