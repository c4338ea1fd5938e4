#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ai/docgen/sse_line_reader.hpp"
#include "ai/docgen/stream_payload.hpp"
#include "common/error.hpp"

namespace tessak {

// Receives every piece of generated text, the empty one included, in arrival order.
using ChunkEmitter = std::function<void(std::string_view text)>;

// The streamed reply of a successful runbook request, read as it arrives: each text piece is
// emitted before the next line is read, and the answer is all pieces joined.
class RunbookStream {
 public:
  RunbookStream(StreamForm form, ChunkEmitter emit);

  // False once the provider reported an error, or once the stream went beyond a bound (a line
  // longer than kMaxSseLineBytes, a text longer than kMaxProviderAnswerBytes): nothing after
  // that is read.
  bool feed(std::string_view piece);

  // Whether the stream itself is why reading stopped: an error the provider reported, or a bound.
  bool stopped_reading() const { return error_.has_value() || refused_.has_value(); }

  // The whole text once the provider's end marker arrived. An error event, a bound passed, or
  // a body that ended before the end marker fails: a cut-off runbook must not pass for a
  // finished one.
  Result<std::string> finish() &&;

 private:
  bool payload(std::string_view payload);

  StreamForm form_;
  ChunkEmitter emit_;
  SseLineReader reader_;
  std::string text_;
  bool finished_ = false;
  std::optional<std::string> error_;
  std::optional<std::string> refused_;
};

}  // namespace tessak
