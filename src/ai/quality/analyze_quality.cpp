/*
 * Scores a Markdown runbook from 0 to 100 without a model. The text is split into lines once,
 * headings are lower-cased and matched against the section table, fenced blocks are paired and
 * checked for nearby prose, and the redactor runs over the whole text. The score, the section
 * lists and the warnings all come from these same findings, so a change to the table or to the
 * block rules moves all of them together.
 */
#include "ai/quality/analyze_quality.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

#include "ai/redaction/redact_text.hpp"
#include "common/unicode_case.hpp"
#include "common/unicode_text.hpp"

namespace tessak {
namespace {

// A heading names a section when it begins with any of its synonyms; only required sections add to
// the score or can be listed as missing.
struct Section {
  std::string_view name;
  bool required;
  std::initializer_list<std::string_view> synonyms;
};

// Built on first use and shared; its order is the order of present_sections and missing_sections
// in the report. Synonyms are lower case because headings are compared after unicode_lower.
const std::array<Section, 6>& sections() {
  static const std::array<Section, 6> table = {{
      {"summary", true, {"summary", "overview", "обзор", "сводка", "описание"}},
      {"steps", true, {"steps", "walkthrough", "procedure", "actions", "шаги", "процедура", "действия"}},
      {"result", true, {"result", "outcome", "результат", "итог"}},
      {"rollback", true, {"rollback", "revert", "undo", "откат", "откатить"}},
      {"checks", true, {"checks", "verification", "verify", "validation", "проверка", "проверки", "верификация"}},
      {"warnings", false, {"warnings", "caution", "dangers", "gotchas", "предупреждения", "осторожно"}},
  }};
  return table;
}

// "Rollback", "Rollback plan" and "Rollback:" name the section; "Rollbacks" does not.
bool heading_names(std::string_view heading, std::string_view synonym) {
  if (!heading.starts_with(synonym)) return false;
  if (heading.size() == synonym.size()) return true;
  const char next = heading[synonym.size()];
  return next == ' ' || next == ':';
}

bool section_present(const Section& section, const std::vector<std::string>& headings) {
  return std::any_of(headings.begin(), headings.end(), [&](const std::string& heading) {
    return std::any_of(section.synonyms.begin(), section.synonyms.end(),
                       [&](std::string_view synonym) { return heading_names(heading, synonym); });
  });
}

// Splits on line feeds and drops a carriage return before one, so "a\r\nb\n" gives "a" and "b". A
// trailing line feed adds no empty line, an empty text gives no lines, and a last line without a
// line feed keeps its carriage return.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t line_feed = text.find('\n', pos);
    std::string_view line = text.substr(pos, line_feed == std::string_view::npos ? std::string_view::npos : line_feed - pos);
    if (line_feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    pos = line_feed == std::string_view::npos ? text.size() : line_feed + 1;
  }
  return lines;
}

bool is_fence(std::string_view line) { return trim_start_unicode_white_space(line).starts_with("```"); }

// Prose that explains a neighbouring block: anything but a blank line, a fence or a table row.
bool explains(std::string_view line) {
  const std::string_view trimmed = trim_unicode_white_space(line);
  return !trimmed.empty() && !trimmed.starts_with("```") && !trimmed.starts_with("|");
}

struct BlockCount {
  std::uint64_t total = 0;
  std::uint64_t explained = 0;
};

// Pairs fences in order: the first opens a block and the next closes it, whatever follows the
// backquotes. A fence left open at the end counts as no block. A block is explained when one of
// the two lines above its opening fence, or one of the two below its closing fence, is prose.
BlockCount count_blocks(const std::vector<std::string_view>& lines) {
  BlockCount count;
  std::optional<std::size_t> open;
  const auto explains_at = [&](std::ptrdiff_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < lines.size() && explains(lines[index]);
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!is_fence(lines[i])) continue;
    if (!open) {
      open = i;
      continue;
    }
    const auto before = static_cast<std::ptrdiff_t>(*open);
    const auto after = static_cast<std::ptrdiff_t>(i);
    ++count.total;
    if (explains_at(before - 1) || explains_at(before - 2) || explains_at(after + 1) || explains_at(after + 2)) {
      ++count.explained;
    }
    open.reset();
  }
  return count;
}

}  // namespace

std::optional<std::string> parse_heading(std::string_view line) {
  std::string_view text = trim_start_unicode_white_space(line);
  if (!text.starts_with('#')) return std::nullopt;
  // A line of only "#" marks makes find_first_not_of return npos; the min turns that into removing
  // everything, so "###" ends empty and is no heading.
  text.remove_prefix(std::min(text.find_first_not_of('#'), text.size()));
  text = trim_unicode_white_space(text);
  const std::size_t first = text.find_first_not_of("`*");
  // Strips backquotes and asterisks at both ends, so "## **`Rollback`**" yields "rollback".
  text = first == std::string_view::npos ? std::string_view{} : text.substr(first, text.find_last_not_of("`*") - first + 1);
  text = trim_unicode_white_space(text);
  if (text.empty()) return std::nullopt;
  return unicode_lower(text);
}

QualityReport analyze_quality(std::string_view markdown) {
  const std::vector<std::string_view> lines = split_lines(markdown);
  std::vector<std::string> headings;
  for (const std::string_view line : lines) {
    if (auto heading = parse_heading(line)) headings.push_back(std::move(*heading));
  }

  QualityReport report;
  std::int64_t score = 0;
  bool has_warnings_section = false;
  for (const Section& section : sections()) {
    const bool present = section_present(section, headings);
    if (present) report.present_sections.emplace_back(section.name);
    if (section.required && !present) report.missing_sections.emplace_back(section.name);
    // Five required sections at 12 each give at most 60. Adding warnings (8), at least one block
    // (8) and the explained ratio scaled to 16 gives a maximum of 92.
    if (section.required && present) score += 12;
    if (!section.required && present) has_warnings_section = true;
  }

  const BlockCount blocks = count_blocks(lines);
  report.command_count = blocks.total;
  report.explained_command_ratio =
      blocks.total == 0 ? 0.0f : static_cast<float>(blocks.explained) / static_cast<float>(blocks.total);
  report.possible_secret_leak = !redact_text(markdown).tally.empty();

  if (has_warnings_section) score += 8;
  if (blocks.total >= 1) score += 8;
  // For example, 4 blocks with 3 explained give round(16 × 0.75) = 12, so every section plus those
  // blocks scores 60 + 8 + 8 + 12 = 88. A suspected secret takes 25 off, and the clamp keeps the
  // result at 0 or above.
  score += static_cast<std::int64_t>(std::round(16.0f * report.explained_command_ratio));
  if (report.possible_secret_leak) score -= 25;
  report.score = std::clamp<std::int64_t>(score, 0, 100);

  const auto missing = [&](std::string_view name) {
    return std::find(report.missing_sections.begin(), report.missing_sections.end(), name) !=
           report.missing_sections.end();
  };
  if (missing("rollback")) report.warnings.emplace_back("No rollback section");
  if (missing("checks")) report.warnings.emplace_back("No verification step");
  if (missing("summary")) report.warnings.emplace_back("No summary");
  // A ratio of exactly 0.5 raises no warning. With no blocks the ratio is 0, and the other warning
  // is chosen instead.
  if (blocks.total >= 1 && report.explained_command_ratio < 0.5f) {
    report.warnings.emplace_back("Most commands are not explained");
  } else if (blocks.total == 0) {
    report.warnings.emplace_back("No commands in fenced code blocks");
  }
  if (report.possible_secret_leak) report.warnings.emplace_back("Possible secret in output");
  return report;
}

}  // namespace tessak
