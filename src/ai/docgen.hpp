#pragma once

// Runbooks written from a terminal transcript: the generation streamed from a provider, the
// preview of what redaction will hide, and the quality report of a runbook.

#include "ai/docgen/generate_runbook.hpp"
#include "ai/docgen/redaction_preview.hpp"
#include "ai/docgen/transcript.hpp"
#include "ai/quality/analyze_quality.hpp"
