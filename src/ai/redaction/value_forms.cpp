#include "ai/redaction/value_forms.hpp"

#include <algorithm>
#include <array>

#include "common/ascii.hpp"
#include "common/unicode_text.hpp"

namespace tessak {
namespace {

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return is_upper(c) || is_lower(c); }
bool is_name_char(char c) { return is_letter(c) || is_digit(c) || c == '_'; }

std::string_view unquoted(std::string_view value) {
  if (value.size() >= 2 && is_quote(value.front()) && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// "$NAME" as environment variables are written, in capitals: "$ecret1" is more likely a
// password that begins with a dollar sign.
bool is_variable(std::string_view value) {
  if (value.size() < 2 || value.front() != '$') return false;
  const std::string_view name = value.substr(1);
  return !is_digit(name.front()) && std::any_of(name.begin(), name.end(), is_upper) &&
         std::all_of(name.begin(), name.end(), [](char c) { return is_upper(c) || is_digit(c) || c == '_'; });
}

// "${NAME}", "${NAME:-default}", "${env.NAME}", "${{ secrets.NAME }}".
bool is_braced_variable(std::string_view value) {
  if (!value.starts_with("${") || !value.ends_with('}')) return false;
  const std::string_view inner = value.substr(2, value.size() - 3);
  if (inner.starts_with('{')) return true;
  const std::size_t name_end = std::min(inner.find_first_of(":-=?+}"), inner.size());
  return name_end > 0 && std::all_of(inner.begin(), inner.begin() + static_cast<std::ptrdiff_t>(name_end),
                                     [](char c) { return is_name_char(c) || c == '.'; });
}

// "<password>", "<your-token>" as usage texts and templates write where a value goes.
bool is_placeholder(std::string_view value) {
  return value.size() > 2 && value.back() == '>' &&
         std::all_of(value.begin() + 1, value.end() - 1, [](char c) { return is_name_char(c) || c == '-'; });
}

// One word of a sentence: letters with inner apostrophes or hyphens, or a number; quotes and
// brackets around it and punctuation after it allowed.
bool is_sentence_word(std::string_view word) {
  while (!word.empty() && (is_quote(word.front()) || word.front() == '(')) word.remove_prefix(1);
  while (!word.empty() && (is_quote(word.back()) || word.back() == ')' || word.back() == '.' || word.back() == ',' ||
                           word.back() == ';' || word.back() == ':' || word.back() == '!' || word.back() == '?'))
    word.remove_suffix(1);
  if (word.empty()) return false;
  if (std::all_of(word.begin(), word.end(), is_digit)) return true;
  return is_letter(word.front()) && is_letter(word.back()) &&
         std::all_of(word.begin(), word.end(), [](char c) { return is_letter(c) || c == '\'' || c == '-'; });
}

// The words that programs' status and error messages are built of, lower case.
bool is_message_word(std::string_view word) {
  while (!word.empty() && !is_letter(word.back())) word.remove_suffix(1);
  while (!word.empty() && !is_letter(word.front())) word.remove_prefix(1);
  static constexpr std::array<std::string_view, 26> kWords = {
      "successfully", "updated", "changed", "failed", "failure", "error", "invalid", "denied", "expired",
      "required",     "requires", "incorrect", "missing", "not", "is", "are", "was", "were", "has", "have",
      "been", "the", "for", "of", "to", "no"};
  return std::any_of(kWords.begin(), kWords.end(),
                     [&](std::string_view known) { return equals_ignoring_ascii_case(word, known); });
}

}  // namespace

bool points_to_secret(std::string_view value) {
  switch (value.front()) {
    case '$': return is_variable(value) || is_braced_variable(value);
    case '{': return value.starts_with("{{") && value.ends_with("}}");
    // kubectl describe's "<set to the key 'k' in secret 's'>" (or "of config map 'm'").
    case '<': return is_placeholder(value) || value.starts_with("<set to the key '");
    case '"':
    case '\'': {
      const std::string_view inner = unquoted(value);
      return inner.size() < value.size() && is_secret_reference(inner);
    }
    default: return false;
  }
}

bool reads_as_sentence(std::string_view value) {
  std::size_t words = 0;
  bool message_word = false;
  std::size_t pos = 0;
  while (pos < value.size()) {
    while (pos < value.size() && (value[pos] == ' ' || value[pos] == '\t')) ++pos;
    if (pos == value.size()) break;
    const std::size_t end = std::min(value.find_first_of(" \t", pos), value.size());
    const std::string_view word = value.substr(pos, end - pos);
    if (!is_sentence_word(word)) return false;
    message_word = message_word || is_message_word(word);
    ++words;
    pos = end;
  }
  // Plain words alone are also what a passphrase is made of ("correct horse battery staple"): a
  // message shows itself by its closing stop or by a word that programs' messages are made of.
  const std::string_view last = trim_unicode_white_space(value);
  return words >= 3 && (message_word || last.ends_with('.') || last.ends_with('!'));
}

bool continues_sentence(std::string_view word) {
  while (!word.empty() && (word.back() == ',' || word.back() == '.' || word.back() == ':' || word.back() == ';'))
    word.remove_suffix(1);
  if (word.empty() || word.size() > 9 || !is_lower(word.front())) return false;
  static constexpr std::array<std::string_view, 56> kWords = {
      "via",      "or",     "and",    "nor",      "but",       "to",      "with",     "without", "in",
      "on",       "at",     "by",     "for",      "from",      "of",      "into",     "instead", "than",
      "as",       "if",     "when",   "is",       "are",       "was",     "were",     "be",      "been",
      "has",      "have",   "had",    "must",     "should",    "can",     "cannot",   "may",     "will",
      "would",    "does",   "requires", "required", "expects", "takes",   "needs",    "accepts", "flag",
      "flags",    "option", "options", "argument", "parameter", "switch", "the",      "a",       "an",
      "not",      "only"};
  return std::find(kWords.begin(), kWords.end(), word) != kWords.end();
}

bool starts_sentence(std::string_view word) {
  if (word.size() < 2 || !is_upper(word.front())) return false;
  std::string_view letters = word;
  const bool shout = letters.ends_with('!');
  while (!letters.empty() && (letters.back() == ',' || letters.back() == '!' || letters.back() == '.'))
    letters.remove_suffix(1);
  if (letters.empty() || !std::all_of(letters.begin(), letters.end(), is_letter)) return false;
  return shout || std::any_of(letters.begin(), letters.end(), is_lower);
}

}  // namespace tessak
