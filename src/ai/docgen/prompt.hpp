#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ai/docgen/transcript.hpp"

namespace tessak {

// The fixed instructions of every runbook request: the six sections the quality analysis looks
// for, and that the timeline table is the page's to add.
std::string_view runbook_system_prompt();

// The transcript as the model reads it: title, session kind, output language, detail level,
// then every step with its command and output (both redacted first when the transcript asks
// for it).
std::string runbook_user_message(const TranscriptInput& transcript);

// The answer's token budget for the transcript's detail level; NVIDIA NIM accepts at most
// 16384.
std::uint32_t runbook_max_tokens(std::string_view size, std::string_view provider_kind);

}  // namespace tessak
