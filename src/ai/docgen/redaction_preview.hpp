#pragma once

#include <vector>

#include "ai/docgen/transcript.hpp"
#include "ai/redaction/secret_kind.hpp"

namespace tessak {

// The steps exactly as a generation would send them (before its trimming), with how many
// secrets of each kind were removed.
struct RedactionPreview {
  std::vector<DocStep> steps;
  std::vector<RedactionCount> redactions;
  bool redacted = false;
};

RedactionPreview redaction_preview(const TranscriptInput& transcript);

}  // namespace tessak
