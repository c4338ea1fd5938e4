#include "ai/redaction/quote_strands.hpp"

#include <algorithm>

#include "ai/redaction/value_forms.hpp"

namespace tessak {

StrandStates::Strand StrandStates::strand_at(std::string_view line, std::size_t from) {
  const bool same_line = line_ == line.data() && line_size_ == line.size();
  std::size_t pos = at_;
  if (same_line) {
    for (; pos < from; ++pos) {
      const char c = line[pos];
      if (c == outer_) continue;  // ends every search alike, and changes no state
      if (c == '\\' && outer_ == '"') {
        ++pos;
      } else if (is_quote(c)) {
        for (char& state : states_) state = state == '\0' ? c : state == c ? '\0' : state;
      }
    }
  }
  const bool afresh = !same_line || pos != from;
  if (afresh) {
    line_ = line.data();
    line_size_ = line.size();
    states_ = {'\0', '\'', '"'};
  }
  at_ = from;
  const auto outside = std::find(states_.begin(), states_.end(), '\0');
  return {.index = static_cast<std::size_t>(outside - states_.begin()), .afresh = afresh};
}

}  // namespace tessak
