#include "ai/redaction/piped_commands.hpp"

#include <algorithm>

#include "ai/redaction/value_forms.hpp"

namespace tessak {
namespace {

// Where the shell command that goes on at `pos` ends: at the first ";", "&" or "|" outside
// quotes, or at the quote that closes the argument holding it (`outer`, "bash -c \"…\"").
std::size_t command_end(std::string_view line, std::size_t pos, char outer) {
  char quote = '\0';
  for (; pos < line.size(); ++pos) {
    const char c = line[pos];
    if (outer != '\0' && c == outer) {
      return pos;
    } else if (c == '\\' && outer == '"') {
      ++pos;
    } else if (quote != '\0') {
      if (c == quote) quote = '\0';
    } else if (is_quote(c)) {
      quote = c;
    } else if (c == ';' || c == '&' || c == '|') {
      return pos;
    }
  }
  return line.size();
}

std::size_t outer_index(char outer) { return outer == '\0' ? 0 : outer == '\'' ? 1 : 2; }

}  // namespace

std::optional<PipeReader> PipedCommands::reader_after(std::string_view line, std::size_t from, char outer,
                                                      std::size_t limit) {
  limit = std::min(limit, line.size());
  Strand& strand = by_outer_[outer_index(outer)].at(line, from);
  // The strand's ends found so far hold for every search along it that starts before them.
  const bool searched = strand.from != kNone;
  if (!searched || from > strand.end) {
    if (searched && strand.next_end != kNone && from <= strand.next_end)
      strand = {.from = strand.end + 1, .end = strand.next_end};
    else
      strand = {.from = from, .end = command_end(line, from, outer)};
  }
  const std::size_t pipe = strand.end;
  if (pipe >= limit || line[pipe] != '|' || (pipe + 1 < line.size() && line[pipe + 1] == '|')) return std::nullopt;
  // Only the command after the pipe: a line of many commands is looked at once.
  if (strand.next_end == kNone) strand.next_end = command_end(line, pipe + 1, outer);
  const std::size_t reader_to = std::min(strand.next_end, limit);
  if (strand.reader_to != reader_to) {
    strand.form = stdin_password_form(line.substr(pipe + 1, reader_to - pipe - 1));
    strand.reader_to = reader_to;
  }
  return PipeReader{strand.form};
}

}  // namespace tessak
