#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessak {

// The two wire forms of a streamed chat reply.
enum class StreamForm { Anthropic, OpenAiChat };

// What one "data:" payload of a streamed reply says.
struct StreamPayload {
  std::optional<std::string> text;   // a piece of the answer (possibly empty)
  bool finished = false;             // the provider's end marker: the answer is complete
  std::optional<std::string> error;  // the provider reported a failure inside the stream
};

// Payloads that are not JSON (other than the end marker) say nothing.
StreamPayload read_stream_payload(StreamForm form, std::string_view payload);

// The message of a provider's error object: "/error/message" when it is text, else "error"
// when it is text, else the whole text as received.
std::string provider_error_message(std::string_view body);

}  // namespace tessak
