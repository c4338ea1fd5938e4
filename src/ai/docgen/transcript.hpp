#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/json/record.hpp"

namespace tessak {

// One recorded step of a terminal session, terminal escape sequences already removed by the
// page.
struct DocStep {
  std::string command;
  std::string output;
  std::optional<std::string> timestamp;
};

// A recorded session as the page sends it for a runbook or its send preview.
struct TranscriptInput {
  std::string title;
  std::string kind;
  std::vector<DocStep> steps;
  bool redact = false;
  std::optional<std::string> language;
  std::string size;  // "brief" or "detailed"; anything else, empty included, is the standard level
};

}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<DocStep> {
  static constexpr auto record =
      describe_record<DocStep>("DocStep", required("command", &DocStep::command), required("output", &DocStep::output),
                               optional("timestamp", &DocStep::timestamp, WhenAbsent::null));
};
template <>
struct Describe<TranscriptInput> {
  static constexpr auto record = describe_record<TranscriptInput>(
      "TranscriptInput", required("title", &TranscriptInput::title), required("kind", &TranscriptInput::kind),
      required("steps", &TranscriptInput::steps), defaulted("redact", &TranscriptInput::redact),
      optional("language", &TranscriptInput::language, WhenAbsent::null), defaulted("size", &TranscriptInput::size));
};
}  // namespace tessak::json
