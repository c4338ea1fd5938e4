#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tessak {

// The longest line of a stream that is read. A provider's event is a few hundred bytes.
inline constexpr std::size_t kMaxSseLineBytes = std::size_t{1} << 20;

// Cuts a server-sent-events body into its "data:" payloads as the pieces arrive. A line, a
// UTF-8 character or a CR/LF may be split across pieces; every complete line is handled as
// soon as its line feed arrives, and only the unfinished line is kept between pieces.
class SseLineReader {
 public:
  // Receives each non-empty payload of a "data:" line, trimmed, in order. Answering false
  // stops reading: the rest of the piece is not looked at.
  using PayloadSink = std::function<bool(std::string_view payload)>;

  explicit SseLineReader(PayloadSink sink) : sink_(std::move(sink)) {}

  // False once the sink has asked to stop, or once an unfinished line has grown beyond
  // kMaxSseLineBytes (then `line_too_long`).
  bool feed(std::string_view piece);

  bool line_too_long() const { return line_too_long_; }

  // Bytes of an unfinished last line, which the end of the body drops unread.
  std::size_t pending_size() const { return pending_.size(); }

 private:
  bool line(std::string_view bytes);

  PayloadSink sink_;
  std::string pending_;
  // Bytes of `pending_` already known to hold no line feed.
  std::size_t scanned_ = 0;
  bool line_too_long_ = false;
};

}  // namespace tessak
