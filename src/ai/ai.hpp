#pragma once

// The AI side as the commands use it: provider profiles and their API keys (read from the
// secrets vault), model discovery and the terminal assistant. Runbook generation from a
// terminal transcript is in docgen.hpp; the providers' wire forms, prompts and redaction stay
// inside.

#include "ai/api_key.hpp"
#include "ai/model_discovery.hpp"
#include "ai/provider_config.hpp"
#include "ai/terminal_ai_request.hpp"
#include "ai/terminal_assistant.hpp"
