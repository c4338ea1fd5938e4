#include "ai/docgen/runbook_stream.hpp"

#include <fmt/format.h>

namespace tessak {

RunbookStream::RunbookStream(StreamForm form, ChunkEmitter emit)
    : form_(form), emit_(std::move(emit)), reader_([this](std::string_view p) { return payload(p); }) {}

bool RunbookStream::feed(std::string_view piece) { return reader_.feed(piece); }

bool RunbookStream::payload(std::string_view payload) {
  StreamPayload read = read_stream_payload(form_, payload);
  if (read.error) {
    error_ = std::move(read.error);
    return false;
  }
  if (read.text) {
    text_ += *read.text;
    emit_(*read.text);
  }
  if (read.finished) finished_ = true;
  return true;
}

Result<std::string> RunbookStream::finish() && {
  if (error_) return fail(AppError::network(fmt::format("provider reported an error in the stream: {}", *error_)));
  if (!finished_) return fail(AppError::network("provider stream ended before the runbook was complete"));
  return std::move(text_);
}

}  // namespace tessak
