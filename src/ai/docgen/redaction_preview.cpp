/*
 * Shows the steps as a generation would send them: each step's command and output are redacted
 * when the transcript asks for it, and the secrets removed are summed by kind. The title is not
 * part of the preview.
 */
#include "ai/docgen/redaction_preview.hpp"

#include "ai/redaction/redact_text.hpp"

namespace tessak {

RedactionPreview redaction_preview(const TranscriptInput& transcript) {
  RedactionPreview preview{.steps = transcript.steps, .redactions = {}, .redacted = transcript.redact};
  // Without redaction the steps are returned unchanged, with an empty count list.
  if (!transcript.redact) return preview;
  RedactionTally tally;
  for (DocStep& step : preview.steps) {
    Redaction command = redact_text(step.command);
    Redaction output = redact_text(step.output);
    step.command = std::move(command.text);
    step.output = std::move(output.text);
    tally.add(command.tally);
    tally.add(output.tally);
  }
  // The tally sums the counts of all commands and outputs into one list by kind.
  preview.redactions = tally.counts();
  return preview;
}

}  // namespace tessak
