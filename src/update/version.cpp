/*
 * Reads release tags into numbers and orders two of them. parse_version splits a tag into major,
 * minor, patch and one prerelease number. is_newer_version compares those numbers field by field,
 * and a release outranks its own prereleases.
 */
#include "update/version.hpp"

#include <charconv>
#include <string_view>

#include "common/unicode_text.hpp"

namespace tessak {
namespace {

// An optional "+", then one or more decimal digits fitting 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  // The digit check above leaves from_chars only overflow to report, so a piece beyond 64 bits is
  // no number.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<ParsedVersion> parse_version(std::string_view text) {
  text = trim_unicode_white_space(text);
  while (text.starts_with('v')) text.remove_prefix(1);
  text = trim_unicode_white_space(text);

  ParsedVersion version;
  std::string_view core = text;
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    core = text.substr(0, dash);
    const std::string_view pre = text.substr(dash + 1);
    version.has_prerelease = true;
    // Only the last '.'- or '-'-separated piece of the prerelease counts: "rc.2" gives 2, "beta"
    // gives 0, and "1.1.0-rc.2-3" gives 3 with core "1.1.0".
    const auto last_separator = pre.find_last_of(".-");
    const std::string_view piece =
        last_separator == std::string_view::npos ? pre : pre.substr(last_separator + 1);
    version.prerelease = parse_number(piece).value_or(0);
  }

  std::uint64_t* const parts[] = {&version.major, &version.minor, &version.patch};
  for (int index = 0; index < 3; ++index) {
    const auto dot = core.find('.');
    const std::string_view piece = core.substr(0, dot);
    const auto number = parse_number(piece);
    if (!number) return std::nullopt;
    *parts[index] = *number;
    if (dot == std::string_view::npos) break;  // missing minor or patch count as 0
    core.remove_prefix(dot + 1);
  }
  return version;
}

bool is_newer_version(const std::optional<ParsedVersion>& latest,
                      const std::optional<ParsedVersion>& current) {
  if (!latest || !current) return false;
  if (latest->major != current->major) return latest->major > current->major;
  if (latest->minor != current->minor) return latest->minor > current->minor;
  if (latest->patch != current->patch) return latest->patch > current->patch;
  // With equal numbers, a prerelease is newer only than a lower prerelease, and a final release is
  // newer than any prerelease: 1.1.0 beats 1.1.0-rc.2, which beats 1.1.0-rc.1.
  if (latest->has_prerelease)
    return current->has_prerelease && current->prerelease < latest->prerelease;
  return current->has_prerelease;
}

}  // namespace tessak
