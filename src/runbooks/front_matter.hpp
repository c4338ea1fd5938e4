#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessak {

// What the block between the two "---" lines at the top of a runbook says, and the text after
// it.
struct FrontMatter {
  std::vector<std::string> tags;
  std::optional<std::string> title;
  std::optional<std::string> date;  // "date", else "created", else "incident"
  std::string body;
};

// A damaged or missing block is no error: the whole text is then the body.
FrontMatter parse_front_matter(std::string_view text);
// The same, reusing the text's own storage for the body.
FrontMatter parse_front_matter(std::string&& text);

// The value trimmed, without any mix of double and single quotes at either end, trimmed again.
std::string clean_front_matter_value(std::string_view value);

// The text of the first Markdown heading line that is not empty once its "#"s are removed.
std::optional<std::string> first_heading(std::string_view body);

}  // namespace tessak
