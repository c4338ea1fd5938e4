/*
 * Parses enough OpenSSH configuration to follow Include lines: split_ssh_config_line cuts a line
 * into keyword and value, resolve_include_pattern turns one Include argument into files, using
 * wildcard_match within a single folder, and collect_ssh_config_files walks the includes depth
 * first, recording each file once by comparing path_components. The resulting list starts with the
 * starting file and keeps the order in which files were first reached.
 */
#include "infrastructure/discovery/ssh_config.hpp"

#include <algorithm>
#include <string>
#include <system_error>

#include "common/unicode_text.hpp"
#include "infrastructure/discovery/config_file.hpp"

namespace tessak {
namespace {

// Depth 0 is the starting file, so up to ten nested levels are read and deeper includes are
// dropped silently.
constexpr int kMaxIncludeDepth = 10;

// Removes every leading and trailing quote, not one matching pair: `""a"` becomes `a`.
std::string_view strip_double_quotes(std::string_view text) {
  while (!text.empty() && text.front() == '"') text.remove_prefix(1);
  while (!text.empty() && text.back() == '"') text.remove_suffix(1);
  return text;
}

// Splits on '/', dropping empty parts and any "." except a leading one, and keeps ".." as written.
// For example, "/a//b/./c" gives "/", "a", "b", "c", and "./x" gives ".", "x".
std::vector<std::string> path_components(const std::filesystem::path& path) {
  const std::string& text = path.native();
  std::vector<std::string> components;
  if (!text.empty() && text.front() == '/') components.emplace_back("/");
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const std::size_t slash = std::min(text.find('/', pos), text.size());
    const std::string part = text.substr(pos, slash - pos);
    const bool leading_current_dir = part == "." && components.empty();
    if (!part.empty() && (part != "." || leading_current_dir)) components.push_back(part);
    pos = slash + 1;
  }
  return components;
}

bool has_wildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

// Names that are not valid UTF-8 are skipped, and the sort by name bytes makes the include order
// independent of directory order.
std::vector<std::filesystem::path> matching_files(const std::filesystem::path& folder, std::string_view pattern) {
  std::vector<std::filesystem::path> matches;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return matches;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().native();
    if (!is_valid_utf8(name) || !wildcard_match(pattern, name)) continue;
    if (!is_regular_file_following_links(entry.path())) continue;
    matches.push_back(folder / name);
  }
  std::sort(matches.begin(), matches.end(),
            [](const auto& a, const auto& b) { return a.filename().native() < b.filename().native(); });
  return matches;
}

}  // namespace

// Only `text` is folded, and only A to Z, so `lowercase` must already be lower case: "Include"
// matches "include", but nothing matches "Include".
bool equals_ascii_lowercase(std::string_view text, std::string_view lowercase) {
  if (text.size() != lowercase.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowercase[i]) return false;
  }
  return true;
}

// The keyword ends at the first '=' or white space, and any run of white space and '=' after it is
// skipped, so "Port=22", "Port 22" and "Port = = 22" all give Port and 22.
std::optional<SshConfigLine> split_ssh_config_line(std::string_view line) {
  const std::string_view trimmed = trim_unicode_white_space(line);
  if (trimmed.empty() || trimmed.front() == '#') return std::nullopt;

  std::size_t keyword_end = 0;
  while (keyword_end < trimmed.size() && trimmed[keyword_end] != '=' &&
         unicode_white_space_prefix(trimmed.substr(keyword_end)) == 0) {
    ++keyword_end;
  }
  // A keyword that runs to the end of the line has no value.
  if (keyword_end == trimmed.size()) return std::nullopt;
  const std::string_view keyword = trim_unicode_white_space(trimmed.substr(0, keyword_end));

  std::size_t value_start = keyword_end;
  while (value_start < trimmed.size()) {
    if (trimmed[value_start] == '=') {
      ++value_start;
      continue;
    }
    const std::size_t space = unicode_white_space_prefix(trimmed.substr(value_start));
    if (space == 0) break;
    value_start += space;
  }
  const std::string_view value = strip_double_quotes(trim_unicode_white_space(trimmed.substr(value_start)));

  if (keyword.empty() || value.empty()) return std::nullopt;
  return SshConfigLine{keyword, value};
}

// Matches on decoded code points, so "?" takes one whole character even when it spans several
// bytes; invalid UTF-8 on either side never matches.
bool wildcard_match(std::string_view pattern_text, std::string_view name_text) {
  const auto pattern = decode_utf8(pattern_text);
  const auto name = decode_utf8(name_text);
  if (!pattern || !name) return false;

  // Greedy with one backtrack point: the last "*" seen absorbs one more character on mismatch.
  std::size_t p = 0, n = 0;
  std::optional<std::size_t> star;
  std::size_t star_name = 0;
  // Trace of "a*c" against "abxc": "a" matches; the star is recorded at n=1; "c" fails against "b"
  // and "x", each time backtracking with the star absorbing one more character; then "c" matches
  // at n=3.
  while (n < name->size()) {
    if (p < pattern->size() && ((*pattern)[p] == U'?' || (*pattern)[p] == (*name)[n])) {
      ++p;
      ++n;
    } else if (p < pattern->size() && (*pattern)[p] == U'*') {
      star = p++;
      star_name = n;
    } else if (star) {
      p = *star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern->size() && (*pattern)[p] == U'*') ++p;
  // Trailing stars have just been skipped as matching nothing, so "ab*" against "ab" ends with p
  // at the pattern's end.
  return p == pattern->size();
}

bool same_path_components(const std::filesystem::path& a, const std::filesystem::path& b) {
  return path_components(a) == path_components(b);
}

// "~/x" means home/x, an absolute path is used as given, and anything else is relative to
// home/.ssh; without a home folder, only absolute patterns resolve.
std::vector<std::filesystem::path> resolve_include_pattern(std::string_view raw_pattern,
                                                           const std::optional<std::filesystem::path>& home) {
  const std::string_view pattern = strip_double_quotes(raw_pattern);
  std::filesystem::path path;
  if (pattern.size() >= 2 && pattern.starts_with("~/")) {
    if (!home) return {};
    path = *home / std::string(pattern.substr(2));
  } else if (pattern.starts_with("/")) {
    path = std::string(pattern);
  } else {
    if (!home) return {};
    path = *home / ".ssh" / std::string(pattern);
  }

  const std::vector<std::string> components = path_components(path);
  const std::string last = components.empty() ? std::string() : components.back();
  const bool last_is_name = !components.empty() && last != "/" && last != "." && last != "..";
  if (last_is_name && has_wildcard(last)) {
    std::filesystem::path folder;
    for (std::size_t i = 0; i + 1 < components.size(); ++i) folder /= components[i];
    return matching_files(folder, last);
  }
  // A plain path yields itself only if it is a regular file at this moment.
  if (is_regular_file_following_links(path)) return {path};
  return {};
}

void collect_ssh_config_files(const std::filesystem::path& path, std::vector<std::filesystem::path>& files,
                              int depth, const std::optional<std::filesystem::path>& home) {
  if (depth > kMaxIncludeDepth) return;
  // Checked before the push, so when a.conf includes b.conf and b.conf includes a.conf, each is
  // read once and the recursion stops; symbolic links to one file still count as different paths.
  if (std::any_of(files.begin(), files.end(), [&](const auto& seen) { return same_path_components(seen, path); })) {
    return;
  }
  if (!is_regular_file_following_links(path)) return;
  // Pushed before its includes are followed, so each file comes before the files it includes.
  files.push_back(path);

  const auto text = read_config_text(path);
  // A file that is too large, unreadable, or not UTF-8 stays in the list but adds no includes.
  if (!text) return;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t newline = rest.find('\n');
    const std::string_view line = rest.substr(0, newline);
    rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);

    const auto parsed = split_ssh_config_line(line);
    if (!parsed || !equals_ascii_lowercase(parsed->keyword, "include")) continue;
    // One Include line may hold several patterns, each resolved and followed in turn.
    for (const std::string_view pattern : split_unicode_white_space(parsed->value)) {
      for (const auto& included : resolve_include_pattern(pattern, home)) {
        collect_ssh_config_files(included, files, depth + 1, home);
      }
    }
  }
}

}  // namespace tessak
