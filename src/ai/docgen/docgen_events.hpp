#pragma once

#include <string_view>

#include "application/event_sink.hpp"

namespace tessak {

inline constexpr std::string_view kDocgenChunkEvent = "docgen://chunk";
inline constexpr std::string_view kDocgenDoneEvent = "docgen://done";
inline constexpr std::string_view kDocgenErrorEvent = "docgen://error";

// Emits {"text": text} under the event name to every listener of the page.
void emit_docgen_event(EventSink& events, std::string_view name, std::string_view text);

}  // namespace tessak
