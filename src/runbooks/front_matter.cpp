#include "runbooks/front_matter.hpp"

#include <map>

#include "common/unicode_case.hpp"
#include "common/unicode_text.hpp"
#include "runbooks/runbook_text.hpp"

namespace tessak {
namespace {

bool is_delimiter(std::string_view line) { return trim_end_unicode_white_space(line) == "---"; }

std::string replace_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

std::string clean_tag(std::string_view raw) {
  const auto cleaned = clean_front_matter_value(raw);
  return std::string(trim_unicode_white_space(strip_leading(cleaned, '#')));
}

// The "- item" lines under a bare "tags:" key, up to the first line that is not one.
std::vector<std::string> tag_list_below(const std::vector<std::string_view>& lines, std::size_t first,
                                        std::size_t end) {
  std::vector<std::string> tags;
  for (std::size_t i = first; i < end; ++i) {
    const auto line = trim_start_unicode_white_space(lines[i]);
    if (line.empty()) continue;
    if (first_chars(line, 1).size() == line.size() || !line.starts_with("- ")) break;
    auto tag = clean_tag(line.substr(2));
    if (!tag.empty()) tags.push_back(std::move(tag));
  }
  return tags;
}

std::vector<std::string> inline_tags(std::string_view value) {
  const auto list = strip_trailing(strip_leading(value, '['), ']');
  std::vector<std::string> tags;
  std::size_t start = 0;
  while (true) {
    const auto comma = list.find(',', start);
    auto tag = clean_tag(list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (!tag.empty()) tags.push_back(std::move(tag));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return tags;
}

}  // namespace

std::string clean_front_matter_value(std::string_view value) {
  auto text = trim_unicode_white_space(value);
  while (!text.empty() && (text.front() == '"' || text.front() == '\'')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '"' || text.back() == '\'')) text.remove_suffix(1);
  return std::string(trim_unicode_white_space(text));
}

FrontMatter parse_front_matter(std::string_view raw) {
  FrontMatter result;
  std::string text = replace_crlf(raw);
  const auto lines = text_lines(text);

  std::size_t close = 0;
  if (lines.size() >= 2 && is_delimiter(lines[0])) {
    for (std::size_t i = 1; i < lines.size(); ++i) {
      if (is_delimiter(lines[i])) {
        close = i;
        break;
      }
    }
  }
  if (close == 0) {
    result.body = std::move(text);
    return result;
  }

  std::map<std::string, std::string, std::less<>> keys;
  for (std::size_t i = 1; i < close; ++i) {
    const auto colon = lines[i].find(':');
    if (colon == std::string_view::npos) continue;
    auto key = unicode_lower(trim_unicode_white_space(lines[i].substr(0, colon)));
    const auto value = trim_unicode_white_space(lines[i].substr(colon + 1));
    if (key == "tags") {
      // The last "tags" key wins, whichever form it takes.
      result.tags = value.empty() ? tag_list_below(lines, i + 1, close) : inline_tags(value);
    } else if (!value.empty()) {
      keys.insert_or_assign(std::move(key), std::string(value));
    }
  }

  if (const auto title = keys.find("title"); title != keys.end()) result.title = clean_front_matter_value(title->second);
  for (const auto* name : {"date", "created", "incident"}) {
    if (const auto date = keys.find(name); date != keys.end()) {
      result.date = clean_front_matter_value(date->second);
      break;
    }
  }

  for (std::size_t i = close + 1; i < lines.size(); ++i) {
    if (i > close + 1) result.body += '\n';
    result.body += lines[i];
  }
  return result;
}

std::optional<std::string> first_heading(std::string_view body) {
  for (const auto line : text_lines(body)) {
    const auto text = trim_start_unicode_white_space(line);
    if (!text.starts_with('#')) continue;
    const auto heading = trim_unicode_white_space(strip_leading(text, '#'));
    if (!heading.empty()) return std::string(heading);
  }
  return std::nullopt;
}

}  // namespace tessak
