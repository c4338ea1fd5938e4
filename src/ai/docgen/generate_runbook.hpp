#pragma once

#include <string>

#include "ai/docgen/runbook_stream.hpp"
#include "ai/docgen/transcript.hpp"
#include "ai/provider_config.hpp"
#include "common/error.hpp"
#include "common/secret_text.hpp"

namespace tessak {

// One provider request that turns the transcript into a Markdown runbook. Streamed, every
// piece of text goes to `emit_chunk` as it arrives and the answer is all pieces joined; not
// streamed, nothing is emitted. Nothing is retried.
Result<std::string> generate_runbook(const ProviderConfig& provider, const SecretText& key,
                                     const TranscriptInput& transcript, bool stream, const ChunkEmitter& emit_chunk);

}  // namespace tessak
