/*
 * Splits a streamed body into "data:" payloads. Pieces are appended to one buffer, every complete
 * line is handed to `line`, and only the unfinished tail is kept for the next piece.
 */
#include "ai/docgen/sse_line_reader.hpp"

#include "common/unicode.hpp"
#include "common/unicode_text.hpp"

namespace tessak {

bool SseLineReader::feed(std::string_view piece) {
  pending_.append(piece);
  std::size_t start = 0;
  bool go_on = true;
  while (go_on) {
    // The search starts past bytes already known to hold no line feed, so a long line that arrives
    // in many pieces is not scanned again each time.
    const std::size_t line_feed = pending_.find('\n', std::max(start, scanned_));
    if (line_feed == std::string::npos) break;
    go_on = line(std::string_view(pending_).substr(start, line_feed - start));
    start = line_feed + 1;
  }
  pending_.erase(0, start);
  // When the sink has stopped reading, nothing more is scanned and the count resets.
  scanned_ = go_on ? pending_.size() : 0;
  if (go_on && pending_.size() > kMaxSseLineBytes) {
    line_too_long_ = true;
    return false;
  }
  return go_on;
}

bool SseLineReader::line(std::string_view bytes) {
  // UTF-8 repair runs on a whole line, so a character split across pieces is joined before it is
  // checked.
  const std::string text = to_valid_utf8(bytes);
  const std::string_view trimmed = trim_unicode_white_space(text);
  // Trimming also drops the CR of a CRLF ending. Lines that are not data, such as "event:" lines
  // or blank separators, are skipped.
  if (!trimmed.starts_with("data:")) return true;
  const std::string_view payload = trim_unicode_white_space(trimmed.substr(5));
  if (payload.empty()) return true;
  return sink_(payload);
}

}  // namespace tessak
