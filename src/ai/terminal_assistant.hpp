#pragma once

#include <string>

#include "ai/provider_config.hpp"
#include "ai/terminal_ai_request.hpp"
#include "common/cancel_signal.hpp"
#include "common/error.hpp"
#include "common/secret_text.hpp"

namespace tessak {

// The text of a stopped request, as the command answers it.
inline constexpr std::string_view kRequestStoppedText = "Request stopped.";

// The one provider call of the assistant: the request form of the kind, the fixed system
// prompt, `build_copilot_prompt`, no streaming. The answer is the reply text as it stands
// (possibly empty). Once `cancel` fires the call is abandoned at whatever stage it is and
// answers "Request stopped.".
Result<std::string> ask_terminal_copilot(const ProviderConfig& provider, const SecretText& key,
                                         const TerminalAiRequest& request, const CancelToken& cancel = {});

}  // namespace tessak
