/*
 * Cuts text into lines, pieces and prefixes as string views into the caller's text, so each result
 * is valid only while that text lives.
 */
#include "runbooks/runbook_text.hpp"

#include "common/unicode_text.hpp"

namespace tessak {

std::vector<std::string_view> text_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    auto line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Removing the CR lets CRLF files split like LF ones.
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // When the text ends in LF, start reaches its size, the loop ends, and no empty last line is
    // added.
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// There is always at least one piece: empty text gives one empty piece, and a trailing separator
// gives an empty last one.
std::vector<std::string_view> split_any(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const auto at = text.find_first_of(separators, start);
    pieces.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return pieces;
    start = at + 1;
  }
}

std::string_view strip_leading(std::string_view text, char c) {
  while (!text.empty() && text.front() == c) text.remove_prefix(1);
  return text;
}

std::string_view strip_trailing(std::string_view text, char c) {
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return text;
}

std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t taken = 0; taken < count && pos < text.size(); ++taken) {
    std::size_t length = 0;
    decode_code_point(text.substr(pos), length);
    // A byte that does not decode counts as one character, so the walk always advances and never
    // cuts past the text.
    pos += length == 0 ? 1 : length;
  }
  return text.substr(0, pos);
}

}  // namespace tessak
