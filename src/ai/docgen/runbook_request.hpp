#pragma once

#include <string_view>

#include "ai/docgen/stream_payload.hpp"
#include "ai/docgen/transcript.hpp"
#include "common/json/write.hpp"

namespace tessak {

// The JSON body of one runbook request in the provider's form: the fixed system prompt, the
// transcript as one user message, the token budget of its detail level and the stream flag.
json::Json runbook_request_body(StreamForm form, std::string_view provider_kind, std::string_view model,
                                const TranscriptInput& transcript, bool stream);

}  // namespace tessak
