#pragma once

#include <optional>
#include <string>
#include <vector>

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
  std::string size = "standard";
};

}  // namespace tessak
