/*
 * Splits a runbook's text into a front-matter block and the body after it. The block starts with a
 * "---" line at the very top and ends at the next "---" line. parse_front_matter first turns CRLF
 * pairs into line feeds. It then cuts the text into line views up to the closing delimiter and
 * reads "key: value" lines from them: the tags, the title, and the first of date, created or
 * incident. The body is cut from the same string, so the caller's storage is reused when the text
 * held no carriage return. first_heading then works on that body on its own.
 */
#include "runbooks/front_matter.hpp"

#include <map>

#include "common/unicode_case.hpp"
#include "common/unicode_text.hpp"
#include "runbooks/runbook_text.hpp"

namespace tessak {
namespace {

// Trailing white space after the dashes is allowed but leading white space is not, so "  ---"
// neither opens nor closes a block.
bool is_delimiter(std::string_view line) { return trim_end_unicode_white_space(line) == "---"; }

std::string replace_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a carriage return directly before a line feed is dropped; a lone one, as in "a\rb",
    // stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

std::string clean_tag(std::string_view raw) {
  const auto cleaned = clean_front_matter_value(raw);
  // Cleaning comes first, so the quotes around "'#db'" go before its leading "#" is stripped,
  // giving "db".
  return std::string(trim_unicode_white_space(strip_leading(cleaned, '#')));
}

// The "- item" lines under a bare "tags:" key, up to the first line that is not one.
std::vector<std::string> tag_list_below(const std::vector<std::string_view>& lines, std::size_t first,
                                        std::size_t end) {
  std::vector<std::string> tags;
  for (std::size_t i = first; i < end; ++i) {
    const auto line = trim_start_unicode_white_space(lines[i]);
    // Indentation is ignored, and blank lines are skipped rather than ending the list.
    if (line.empty()) continue;
    if (first_chars(line, 1).size() == line.size() || !line.starts_with("- ")) break;
    // The two bytes of "- " are dropped, and an item that cleans to nothing is left out.
    auto tag = clean_tag(line.substr(2));
    if (!tag.empty()) tags.push_back(std::move(tag));
  }
  return tags;
}

std::vector<std::string> inline_tags(std::string_view value) {
  // The brackets are optional, so "a, b" and "[a, b]" give the same list. Empty pieces, as after a
  // trailing comma, are dropped: "[ops, '#db', ]" gives "ops" and "db".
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

// Quotes are removed as runs, not as matched pairs: "\"'x'\"" and "'x" both give x, and a value
// made only of quotes gives an empty string.
std::string clean_front_matter_value(std::string_view value) {
  auto text = trim_unicode_white_space(value);
  while (!text.empty() && (text.front() == '"' || text.front() == '\'')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '"' || text.back() == '\'')) text.remove_suffix(1);
  return std::string(trim_unicode_white_space(text));
}

// Copies the text so that the owning overload can move it into the body.
FrontMatter parse_front_matter(std::string_view text) { return parse_front_matter(std::string(text)); }

FrontMatter parse_front_matter(std::string&& raw) {
  FrontMatter result;
  // Without any carriage return the caller's string is taken over as it is; otherwise a normalized
  // copy is made.
  std::string text = raw.find('\r') == std::string::npos ? std::move(raw) : replace_crlf(raw);

  // Only the lines of the block are needed one by one: the opening line, the block's own lines,
  // and where the closing line ends.
  std::vector<std::string_view> lines;
  std::optional<std::size_t> body_start;
  for (std::size_t start = 0; start < text.size();) {
    const auto end = text.find('\n', start);
    // These views point into text, so text is left untouched while they are used; it is only cut
    // or moved afterwards.
    auto line = std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A carriage return can still end a line here only at the very end of the text.
    if (line.ends_with('\r')) line.remove_suffix(1);
    // The first line must be a delimiter, or the loop stops with no lines. After it, the next
    // delimiter ends the block, and body_start is set to the byte after that line's line feed, or
    // to the end of the text.
    if (lines.empty() ? !is_delimiter(line) : is_delimiter(line)) {
      if (!lines.empty()) body_start = end == std::string::npos ? text.size() : end + 1;
      break;
    }
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // With no opening line, or no closing line before the text ends, the whole normalized text
  // becomes the body and no fields are set.
  if (!body_start) {
    result.body = std::move(text);
    return result;
  }
  // lines holds the opening line at index 0, so close is the closing line's index and the key loop
  // starts at 1.
  const std::size_t close = lines.size();

  std::map<std::string, std::string, std::less<>> keys;
  for (std::size_t i = 1; i < close; ++i) {
    const auto colon = lines[i].find(':');
    if (colon == std::string_view::npos) continue;
    // Keys are lower-cased, so "Title:" and "TITLE:" match. Only the first colon splits the line,
    // so "title: a: b" has the value "a: b".
    auto key = unicode_lower(trim_unicode_white_space(lines[i].substr(0, colon)));
    const auto value = trim_unicode_white_space(lines[i].substr(colon + 1));
    if (key == "tags") {
      // The last "tags" key wins, whichever form it takes.
      result.tags = value.empty() ? tag_list_below(lines, i + 1, close) : inline_tags(value);
    } else if (!value.empty()) {
      // A key with an empty value is ignored, and a repeated key keeps its last value.
      keys.insert_or_assign(std::move(key), std::string(value));
    }
  }

  if (const auto title = keys.find("title"); title != keys.end()) result.title = clean_front_matter_value(title->second);
  // The first of these names that is present wins, whatever order the lines came in.
  for (const auto* name : {"date", "created", "incident"}) {
    if (const auto date = keys.find(name); date != keys.end()) {
      result.date = clean_front_matter_value(date->second);
      break;
    }
  }

  // The body's lines joined by line feeds: without carriage returns left, that is the rest of
  // the text less one final line feed.
  if (text.find('\r', *body_start) == std::string::npos) {
    text.erase(0, *body_start);
    if (text.ends_with('\n')) text.pop_back();
    result.body = std::move(text);
    return result;
  }
  // Reached only when a lone carriage return remains after body_start.
  const auto body_lines = text_lines(std::string_view(text).substr(*body_start));
  for (std::size_t i = 0; i < body_lines.size(); ++i) {
    if (i > 0) result.body += '\n';
    result.body += body_lines[i];
  }
  return result;
}

std::optional<std::string> first_heading(std::string_view body) {
  for (const auto line : text_lines(body)) {
    const auto text = trim_start_unicode_white_space(line);
    if (!text.starts_with('#')) continue;
    // No space is needed after the "#"s, so "#ops" gives "ops"; a line made only of "#"s is passed
    // over.
    const auto heading = trim_unicode_white_space(strip_leading(text, '#'));
    if (!heading.empty()) return std::string(heading);
  }
  return std::nullopt;
}

}  // namespace tessak
