/*
 * Sends a docgen event whose payload is a one-member object holding the text.
 */
#include "ai/docgen/docgen_events.hpp"

#include <nlohmann/json.hpp>

namespace tessak {

void emit_docgen_event(EventSink& events, std::string_view name, std::string_view text) {
  nlohmann::ordered_json payload = nlohmann::ordered_json::object();
  payload["text"] = text;
  events.emit(std::string(name), std::move(payload));
}

}  // namespace tessak
