/*
 * Turns the body of a streamed runbook reply into text. Raw pieces go into the line reader, whose
 * payloads are decoded by read_stream_payload in the chosen form. Each text piece is appended and
 * emitted at once. finish then decides from the recorded refusal, the provider error and the end
 * marker whether the joined text is the answer.
 */
#include "ai/docgen/runbook_stream.hpp"

#include <fmt/format.h>

#include "ai/provider_client.hpp"
#include "common/byte_size.hpp"

namespace tessak {

RunbookStream::RunbookStream(StreamForm form, ChunkEmitter emit)
    : form_(form), emit_(std::move(emit)), reader_([this](std::string_view p) { return payload(p); }) {}

bool RunbookStream::feed(std::string_view piece) {
  if (reader_.feed(piece)) return true;
  // Only a line that is too long is recorded here; a stop asked for by `payload` has already set
  // error_ or refused_.
  if (reader_.line_too_long())
    refused_ = fmt::format("a line of the provider's stream is longer than {}", byte_size_text(kMaxSseLineBytes));
  return false;
}

bool RunbookStream::payload(std::string_view payload) {
  StreamPayload read = read_stream_payload(form_, payload);
  if (read.error) {
    error_ = std::move(read.error);
    return false;
  }
  if (read.text) {
    // Compared as a subtraction so the sum cannot overflow; text_ never exceeds
    // kMaxProviderAnswerBytes, so the right side never goes below zero.
    if (read.text->size() > kMaxProviderAnswerBytes - text_.size()) {
      refused_ = fmt::format("the provider's answer is longer than {}", byte_size_text(kMaxProviderAnswerBytes));
      return false;
    }
    text_ += *read.text;
    emit_(*read.text);
  }
  // Reading goes on after the end marker; later payloads are still handled.
  if (read.finished) finished_ = true;
  return true;
}

Result<std::string> RunbookStream::finish() && {
  // A passed bound comes first, then a reported error, then a missing end marker.
  if (refused_) return fail(AppError::network(*refused_));
  if (error_) return fail(AppError::network(fmt::format("provider reported an error in the stream: {}", *error_)));
  if (!finished_) return fail(AppError::network("provider stream ended before the runbook was complete"));
  return std::move(text_);
}

}  // namespace tessak
