#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessak {

struct QualityReport {
  std::int64_t score = 0;
  std::vector<std::string> present_sections;
  std::vector<std::string> missing_sections;
  std::vector<std::string> warnings;
  std::uint64_t command_count = 0;
  float explained_command_ratio = 0;
  bool possible_secret_leak = false;
};

// The heading text of a Markdown line, lower-cased, with its "#" marks, blanks, backquotes and
// asterisks set aside; none when the line is no heading. Any number of "#" counts, with or
// without a blank after them.
std::optional<std::string> parse_heading(std::string_view line);

// Scores a generated runbook offline: the sections the generation prompt asks for (English or
// Russian headings), fenced command blocks and whether prose explains them, and whether the
// redactor would still find a secret.
QualityReport analyze_quality(std::string_view markdown);

}  // namespace tessak
