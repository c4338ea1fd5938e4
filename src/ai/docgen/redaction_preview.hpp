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

namespace tessak::json {
template <>
struct Describe<RedactionPreview> {
  static constexpr auto record = describe_record<RedactionPreview>(
      "RedactionPreview", required("steps", &RedactionPreview::steps),
      required("redactions", &RedactionPreview::redactions), required("redacted", &RedactionPreview::redacted));
};
}  // namespace tessak::json
