#include "ai/redaction/redact_text.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>
#include <array>
#include <optional>
#include <vector>

#include "ai/redaction/classify_token.hpp"
#include "ai/redaction/kube_secret_values.hpp"
#include "ai/redaction/password_options.hpp"
#include "ai/redaction/pgpass_entry.hpp"
#include "ai/redaction/piped_commands.hpp"
#include "ai/redaction/quote_strands.hpp"
#include "ai/redaction/secret_names.hpp"
#include "ai/redaction/value_forms.hpp"
#include "ai/redaction/word_filter.hpp"
#include "ai/redaction/word_values.hpp"
#include "common/encoding/base64.hpp"
#include "common/unicode_case.hpp"
#include "common/unicode_text.hpp"

namespace tessak {
namespace {

std::string_view trim_quotes(std::string_view text) {
  while (!text.empty() && is_quote(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_quote(text.back())) text.remove_suffix(1);
  return text;
}

// The key of "key = value" or "key: value" as a shell line, a config line or a header would
// write it: quotes, option hyphens and any number of "export " in front set aside.
std::string_view assignment_key(std::string_view text) {
  text = trim_unicode_white_space(text);
  while (!text.empty()) {
    if (text.front() == '"' || text.front() == '\'' || text.front() == '-') {
      text.remove_prefix(1);
      continue;
    }
    const std::size_t space = unicode_white_space_prefix(text);
    if (space == 0) break;
    text.remove_prefix(space);
  }
  while (text.starts_with("export ")) text.remove_prefix(7);
  return trim_quotes(trim_unicode_white_space(text));
}

// The byte offset of the first white-space character, or the size when there is none.
std::size_t first_white_space(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    if (unicode_white_space_prefix(text.substr(pos)) > 0) return pos;
  }
  return text.size();
}

// "Bearer" and "Basic" name the scheme of an Authorization value; they stay readable.
bool is_auth_scheme(std::string_view word) {
  if (word.size() > 3 * 6) return false;
  const std::string lower = unicode_lower(word);
  return lower == "basic" || lower == "bearer";
}

// "db_password: x" as YAML, a properties file or a header writes it: one word before the colon,
// not quoted (a quoted member is JSON's, kept in its form by the JSON rule).
bool is_setting_name(std::string_view text_before_separator, std::string_view key) {
  return first_white_space(key) == key.size() && !is_quote(trim_end_unicode_white_space(text_before_separator).back());
}

// A test runner's result word before a colon, in capitals as runners print it: "PASS", "Pass".
bool is_test_result(std::string_view key) {
  return is_ambiguous_alone(key) && std::any_of(key.begin(), key.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// A key as configuration commands name one, in parts ("aws_secret_access_key",
// "user.password", ":_authToken", "npmAuthToken"), not a word of a sentence or a header name.
bool is_configuration_key(std::string_view key) {
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    if (c == '_' || c == '.' || c == ':') return true;
    if (i > 0 && c >= 'A' && c <= 'Z' && key[i - 1] >= 'a' && key[i - 1] <= 'z') return true;
  }
  return false;
}

// The values a setting named like a secret holds when it is a switch or has no secret yet:
// "require_password: true", "db_password: null", "api_key: ''", a block that follows ("|").
bool is_plain_setting_value(std::string_view value) {
  if (value == "\"\"" || value == "''" || value == "~" || value == "|" || value == ">") return true;
  if (value.size() > 5) return false;
  std::array<char, 5> buffer{};
  std::transform(value.begin(), value.end(), buffer.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  const std::string_view lower(buffer.data(), value.size());
  return lower == "true" || lower == "false" || lower == "yes" || lower == "no" || lower == "on" || lower == "off" ||
         lower == "null";
}

constexpr bool is_ascii_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// What one byte means to the scan of a line's words, looked up once per byte.
constexpr std::uint8_t kWhiteSpaceByte = 1;
constexpr std::uint8_t kEqualsByte = 2;
constexpr std::uint8_t kColonByte = 4;
constexpr std::uint8_t kSlashByte = 8;
constexpr std::uint8_t kListByte = 16;
constexpr std::uint8_t kQuoteByte = 32;
constexpr std::array<std::uint8_t, 256> kByteClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (std::size_t byte = 0; byte < classes.size(); ++byte) {
    const char c = static_cast<char>(byte);
    if (is_ascii_white_space(c)) classes[byte] = kWhiteSpaceByte;
  }
  classes['='] = kEqualsByte;
  classes[':'] = kColonByte;
  classes['/'] = kSlashByte;
  classes[','] = kListByte;
  classes[';'] = kListByte;
  classes['"'] = kQuoteByte;
  classes['\''] = kQuoteByte;
  return classes;
}();

// The core of a value token: the quotes and punctuation around it set aside, as offsets. Inside
// a shell's quoted command (`kEscaped`) the quotes around a value may be escaped ("echo
// \"root:x\"" as BuildKit quotes a command, the shell's "'\''"): the backslash of such an escape
// is set aside with its quote.
template <bool kEscaped = false>
std::pair<std::size_t, std::size_t> value_core(std::string_view token) {
  const auto escapes_quote = [&](std::size_t backslash, std::size_t end) {
    return kEscaped && backslash + 1 < end && token[backslash] == '\\' && is_quote(token[backslash + 1]);
  };
  std::size_t first = 0;
  std::size_t last = token.size();
  while (first < last) {
    if (is_value_wrapping(token[first])) ++first;
    else if (escapes_quote(first, last)) first += 2;
    else break;
  }
  if (first == last) return {0, 0};
  while (is_value_wrapping(token[last - 1])) last -= last >= first + 2 && escapes_quote(last - 2, last) ? 2 : 1;
  return {first, last};
}

std::string_view trim_value_wrapping(std::string_view text) {
  const auto [first, last] = value_core(text);
  return text.substr(first, last - first);
}

// A shell word on its own that only joins or redirects commands, never a value.
bool is_shell_operator(std::string_view token) {
  return std::all_of(token.begin(), token.end(),
                     [](char c) { return c == '<' || c == '>' || c == '|' || c == '&' || c == ';' || c == '\\'; });
}

// The program a command word runs: the part after the last "/".
std::string_view program_name(std::string_view token) {
  const std::size_t slash = token.rfind('/');
  return slash == std::string_view::npos ? token : token.substr(slash + 1);
}

std::string_view lower_ascii(std::string_view text, std::array<char, 32>& buffer) {
  if (text.size() > buffer.size()) return {};
  std::transform(text.begin(), text.end(), buffer.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return {buffer.data(), text.size()};
}

// The last 32 bytes of the text, ASCII lower-cased: enough for the names it is compared with.
std::string_view lower_ascii_end(std::string_view text, std::array<char, 32>& buffer) {
  return lower_ascii(text.substr(text.size() > buffer.size() ? text.size() - buffer.size() : 0), buffer);
}

bool is_base64url_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// A user name of a URL that is a credential: a known token form, or a long opaque string as
// services hand out for "https://TOKEN@host" clones.
std::optional<SecretKind> url_user_kind(std::string_view user) {
  if (const auto kind = classify_token(user)) return kind;
  if (user.size() >= 32 && std::all_of(user.begin(), user.end(), is_base64url_char)) return SecretKind::Assignment;
  return std::nullopt;
}

// What the next word of a line is, after a word that announces a secret.
enum class NextWord : std::uint8_t {
  Plain,
  Secret,          // the value of "--password", "-p" of sshpass, "Authorization: Bearer"
  OptionSecret,    // the same, unless it is another option
  OptionSecretUnlessNumber,  // the same, and not a number: "-pass 1" of an encoder is its pass
  AuthValue,       // after "Authorization:": a scheme word stays, else it is the secret
  UserPassword,    // "user:password" of curl's -u: the part after the first ":"
  UserPercentPassword,  // "user%password" of the Samba tools' -U: the part after the first "%"
  AfterKey,        // after a bare secret name: "=" or "=value" follow in "key = value"
  HeaderValue,     // after a header name such as "Cookie:" or "X-Api-Key:": the rest of its argument
  SqlValue,        // after PASSWORD or IDENTIFIED BY in SQL: a quoted literal, or "=" and one
};

// What a word is to a SQL statement that sets a password: CREATE or ALTER USER or ROLE, SET
// PASSWORD, GRANT … IDENTIFIED BY.
enum class SqlWord : std::uint8_t { Other, Statement, Password, Identified, By, For };

struct SqlKeyword {
  std::string_view text;
  SqlWord word;
};

constexpr std::array kSqlKeywords = {
    SqlKeyword{"create", SqlWord::Statement},  SqlKeyword{"alter", SqlWord::Statement},
    SqlKeyword{"set", SqlWord::Statement},     SqlKeyword{"grant", SqlWord::Statement},
    SqlKeyword{"password", SqlWord::Password}, SqlKeyword{"identified", SqlWord::Identified},
    SqlKeyword{"by", SqlWord::By},             SqlKeyword{"for", SqlWord::For},
};

// The words of a ~/.netrc entry: "machine HOST login USER password SECRET", on one line or
// several. The first two begin an entry.
constexpr std::array<std::string_view, 6> kNetrcKeywords = {"machine", "default", "login",
                                                            "password", "account", "macdef"};

// Words of a command that sets configuration ("aws configure set NAME VALUE", "git config
// NAME VALUE"): a name that names a secret is followed by its value.
constexpr std::array<std::string_view, 3> kConfigWords = {"set", "config", "configure"};

// Configuration directives whose value is a password without a secret name saying so: Redis's
// "requirepass" and "masterauth", also as options and through "CONFIG SET".
constexpr std::array<std::string_view, 2> kPasswordDirectives = {"requirepass", "masterauth"};

bool is_password_directive(std::string_view key) {
  while (!key.empty() && key.front() == '-') key.remove_prefix(1);
  if ((key.size() != 10 && key.size() != 11) || ((key.front() | 0x20) != 'r' && (key.front() | 0x20) != 'm'))
    return false;
  std::array<char, 32> buffer{};
  const std::string_view lower = lower_ascii(key, buffer);
  return std::find(kPasswordDirectives.begin(), kPasswordDirectives.end(), lower) != kPasswordDirectives.end();
}

// Every word that the rules for programs, SQL statements and .netrc entries look for: a word
// that the filter rules out is none of them.
constexpr WordFilter kKeywords = [] {
  WordFilter filter;
  for (const ProgramName& program : kProgramNames) filter.add(program.name, program.family);
  for (const SqlKeyword& keyword : kSqlKeywords) filter.add(keyword.text);
  for (const std::string_view keyword : kNetrcKeywords) filter.add(keyword);
  filter.add("login");
  for (const std::string_view word : kConfigWords) filter.add(word);
  for (const std::string_view word : kPasswordDirectives) {
    filter.add(word);
    filter.add(word.size() == 11 ? "--requirepass" : "--masterauth");
  }
  return filter;
}();
static_assert(std::all_of(kProgramNames.begin(), kProgramNames.end(),
                          [](const ProgramName& p) { return kKeywords.may_be(p.name); }));
static_assert(std::all_of(kSqlKeywords.begin(), kSqlKeywords.end(),
                          [](const SqlKeyword& k) { return kKeywords.may_be(k.text); }));
static_assert(std::all_of(kNetrcKeywords.begin(), kNetrcKeywords.end(),
                          [](std::string_view k) { return kKeywords.may_be(k); }));

// A SQL keyword as it may stand in a shell argument: "\"ALTER", "(PASSWORD".
std::string_view sql_keyword_text(std::string_view token) {
  while (!token.empty() && (is_quote(token.front()) || token.front() == '(')) token.remove_prefix(1);
  return token;
}

SqlWord sql_word(std::string_view keyword) {
  for (const SqlKeyword& k : kSqlKeywords) {
    if (k.text.size() == keyword.size() &&
        std::equal(k.text.begin(), k.text.end(), keyword.begin(),
                   [](char a, char c) { return a == (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c); }))
      return k.word;
  }
  return SqlWord::Other;
}

bool starts_netrc_entry(std::string_view word) { return word == kNetrcKeywords[0] || word == kNetrcKeywords[1]; }
bool continues_netrc_entry(std::string_view word) {
  return std::find(kNetrcKeywords.begin(), kNetrcKeywords.end(), word) != kNetrcKeywords.end();
}

// A port after a host's colon: all digits (or none), where a password is anything else.
bool is_port(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct LowerLine {
  std::string text;
  // Hyphens survive lower-casing unchanged and nothing else lower-cases to one, so a line
  // without five of them in a row cannot hold a key marker and is never lower-cased.
  static std::optional<LowerLine> of_marker_candidate(std::string_view line) {
    if (line.find("-----") == std::string_view::npos) return std::nullopt;
    return LowerLine{unicode_lower(line)};
  }
};

constexpr std::string_view kPrivateKeyWords = "private key";

std::size_t find_end_marker(std::string_view lower, std::size_t from) {
  const std::size_t end = lower.find("-----end", from);
  if (end == std::string_view::npos) return end;
  return lower.find(kPrivateKeyWords, end) == std::string_view::npos ? std::string_view::npos : end;
}

// Unchanged text is copied lazily, in the longest runs possible: most lines of a transcript hold
// no secret, and copying them token by token would cost more than finding the secrets.
class Redactor {
 public:
  explicit Redactor(std::string_view text) : text_(text) { out_.reserve(text.size() + 16); }

  Redaction run() && {
    std::size_t pos = 0;
    while (pos < text_.size()) {
      const std::size_t line_feed = text_.find('\n', pos);
      const std::size_t next = line_feed == std::string_view::npos ? text_.size() : line_feed + 1;
      std::size_t end = line_feed == std::string_view::npos ? text_.size() : line_feed;
      const bool crlf = line_feed != std::string_view::npos && end > pos && text_[end - 1] == '\r';
      if (crlf) --end;
      line(pos, end, next);
      if (crlf && flushed_ <= end) {
        copy_to(end);
        out_.push_back('\n');
        flushed_ = next;
      }
      pos = next;
    }
    copy_to(text_.size());
    // A replaced last line brought its own line feed; the input's lack of one is kept.
    if (!text_.ends_with('\n') && out_.ends_with('\n')) out_.pop_back();
    return {std::move(out_), tally_};
  }

 private:
  void copy_to(std::size_t pos) {
    if (pos > flushed_) out_.append(text_.substr(flushed_, pos - flushed_));
    flushed_ = std::max(flushed_, pos);
  }

  // Writes `replacement` in place of the text from `from` to `to`.
  void replace(std::size_t from, std::size_t to, std::string_view replacement) {
    copy_to(from);
    out_.append(replacement);
    flushed_ = to;
  }

  // `end` is where the line's text stops (before CR LF or LF), `next` where the next line starts.
  void line(std::size_t start, std::size_t end, std::size_t next) {
    const std::string_view text = text_.substr(start, end - start);
    const std::optional<ValueSpan> kube_value = kube_.observe(text);
    const bool in_netrc_entry = std::exchange(netrc_entry_, false);
    if (inside_private_key_) {
      // The key body and its END line were already replaced by the one line written at BEGIN.
      const auto lower = LowerLine::of_marker_candidate(text);
      if (lower && find_end_marker(lower->text, 0) != std::string_view::npos) inside_private_key_ = false;
      flushed_ = next;
      return;
    }
    if (private_key_start(text)) {
      replace(start, next, kRedactedText);
      out_.push_back('\n');
      tally_.add(SecretKind::PrivateKey);
      return;
    }
    if (assignment(start, text)) return;
    if (kube_value && text.substr(kube_value->offset, kube_value->length) != kRedactedText) {
      replace(start + kube_value->offset, start + kube_value->offset + kube_value->length, kRedactedText);
      tally_.add(SecretKind::Assignment);
      return;
    }
    tokens(start, text, in_netrc_entry);
  }

  // A BEGIN line starts a block that runs through the matching END line (or to the end of the
  // text); the whole block is one redaction, so no line of the key body reaches the provider.
  bool private_key_start(std::string_view line) {
    const auto lower = LowerLine::of_marker_candidate(line);
    if (!lower) return false;
    const std::size_t begin = lower->text.find("-----begin");
    if (begin == std::string::npos || lower->text.find(kPrivateKeyWords) == std::string::npos) return false;
    inside_private_key_ = find_end_marker(lower->text, begin) == std::string_view::npos;
    return true;
  }

  bool assignment(std::size_t start, std::string_view line) {
    for (const char separator : {'=', ':'}) {
      const std::size_t at = line.find(separator);
      if (at == std::string_view::npos) continue;
      const std::string_view raw_key = assignment_key(line.substr(0, at));
      if (!may_name_secret(raw_key)) continue;
      const bool names_line = is_secret_name(raw_key);
      // "PASS: tests/x" and "--- PASS: TestX" are a test's result, not a setting ("pass: x").
      if (!names_line && (separator != ':' || !names_secret(raw_key) || is_test_result(raw_key) ||
                          !is_setting_name(line.substr(0, at), raw_key)))
        continue;
      const std::string_view trimmed = trim_unicode_white_space(line.substr(at + 1));
      if (names_line && is_working_directory_variable(raw_key, trimmed)) return false;
      if (!names_line && is_plain_setting_value(trimmed)) continue;
      if (trimmed.empty() || trimmed == kRedactedText) return false;
      const std::string_view first_word = trimmed.substr(0, first_white_space(trimmed));
      // A value that only points to the secret, and a password program's message after its
      // name ("passwd: all authentication tokens updated successfully."), stay. After a
      // setting's name a sentence is a passphrase ("secret: the cake is a lie").
      if (is_secret_reference(trimmed) || is_secret_reference(first_word)) return false;
      if (separator == ':' && is_password_program(raw_key) && reads_as_sentence(trimmed)) return false;
      const std::size_t value_start = start + static_cast<std::size_t>(trimmed.data() - line.data());
      copy_to(value_start);
      if (is_auth_scheme(first_word)) {
        out_.append(first_word);
        out_.push_back(' ');
      }
      replace(value_start, start + line.size(), kRedactedText);
      tally_.add(SecretKind::Assignment);
      return true;
    }
    return false;
  }

  // The token rule and the rules that read a word by the words before it. What they find is
  // gathered first and written in order of place, together with the JSON members of the line.
  void tokens(std::size_t start, std::string_view line, bool in_netrc_entry) {
    found_.clear();
    json_found_.clear();
    json_members(start, line);
    line_ = {};
    if (quoted_.seen) quoted_ = {};
    std::size_t pos = 0;
    while (pos < line.size() && is_ascii_white_space(line[pos])) ++pos;
    std::size_t first_word_end = pos;
    while (first_word_end < line.size() && !is_ascii_white_space(line[first_word_end])) ++first_word_end;
    line_.first_word = pos;
    const std::string_view first_word = line.substr(pos, first_word_end - pos);
    line_.command_start = command_after_prompt(line, pos, first_word_end);
    const std::size_t first_command = line_.command_start;
    // BuildKit's " > [2/3] RUN …:" ends the command before the colon it adds. A line of ">" and
    // blanks (the shell's prompt on an empty line of a heredoc) has no second word to look at.
    if (line_.command_start > first_word_end && first_word == ">" &&
        line.substr(next_word(line, first_word_end)).starts_with('[')) {
      const std::size_t last = line.find_last_not_of(" \t\r");
      if (last != std::string_view::npos && last >= line_.command_start && line[last] == ':') {
        quoted_.seen = true;
        quoted_.close = last;
      }
    }
    if (kKeywords.may_be(first_word)) {
      line_.netrc = starts_netrc_entry(first_word) || (in_netrc_entry && continues_netrc_entry(first_word));
      netrc_entry_ = line_.netrc;
    }
    // "WARNING! Using --password via the CLI is insecure.": options named in a sentence hold
    // no value, where the sentence goes on after them.
    line_.prose = starts_sentence(first_word);
    while (pos < line.size()) {
      while (pos < line.size() && is_ascii_white_space(line[pos])) ++pos;
      const std::size_t token_start = pos;
      // What the word holds tells which rules can apply to it at all.
      std::uint8_t marks = 0;
      const auto byte_class = [&](std::size_t at) { return kByteClasses[static_cast<unsigned char>(line[at])]; };
      // Four bytes at a time while none of them ends the word: one test for four bytes.
      for (; pos + 4 <= line.size(); pos += 4) {
        const auto four = static_cast<std::uint8_t>(byte_class(pos) | byte_class(pos + 1) | byte_class(pos + 2) |
                                                    byte_class(pos + 3));
        if (four & kWhiteSpaceByte) break;
        marks |= four;
      }
      for (; pos < line.size() && !(byte_class(pos) & kWhiteSpaceByte); ++pos) marks |= byte_class(pos);
      if (pos == token_start) continue;
      const WordShape shape{.equals = (marks & kEqualsByte) != 0,
                            .colon = (marks & kColonByte) != 0,
                            .slash = (marks & kSlashByte) != 0,
                            .list = (marks & kListByte) != 0};
      const std::string_view token = line.substr(token_start, pos - token_start);
      pos = word(start, line, token_start, pos, shape);
      // Past the quote that closes a shell's quoted command comes the message around it ("did
      // not complete successfully"), no part of the command.
      if ((marks & kQuoteByte) && pos > quoted_.close) {
        line_.command = {};
        line_.next = NextWord::Plain;
        line_.command_start = line.size();
        quoted_.close = std::string_view::npos;
      }
      // The next command of the line starts afresh; a mark before the line's first command (the
      // "|" of a Dockerfile's line number) ends none.
      if (token_start >= first_command &&
          (token.back() == ';' || ((token.front() == '|' || token.front() == '&') && is_shell_operator(token)))) {
        line_.command = {};
        line_.next = NextWord::Plain;
        line_.command_start = std::min(line.find_first_not_of(" \t", pos), line.size());
      }
    }
    write_found();
  }

  // Where the line's command starts: after the prompt or the mark that a transcript, a trace or
  // a Dockerfile shows before it ("$ ", "alice@host:~$ ", "[alice@host ~]$ ", "(venv) …$ ",
  // "root@web-01:/srv# ", zsh's "alice@host ~ % ", "+ ", "RUN ", and the build steps that
  // `docker build` shows a RUN under), else at its first word (`pos`).
  static std::size_t command_after_prompt(std::string_view line, std::size_t pos, std::size_t first_word_end) {
    // Most lines open with none of these.
    if (first_word_end == pos) return pos;
    if (const char first = line[pos];
        !is_prompt_end(line[first_word_end - 1]) && first != '(' && first != '[' && first != '+' && first != 'R' &&
        first != 'S' && first != '#' && !(first >= '0' && first <= '9') &&
        line.substr(pos, first_word_end - pos).find('@') == std::string_view::npos)
      return pos;
    std::size_t at = pos;
    std::size_t end = word_end(line, at);
    // A virtual environment's name before the prompt: "(venv)".
    if (end - at > 2 && line[at] == '(' && line[end - 1] == ')') {
      at = next_word(line, end);
      end = word_end(line, at);
    }
    if (end == at) return pos;
    const std::string_view word = line.substr(at, end - at);
    const bool marks = word == "RUN" || std::all_of(word.begin(), word.end(), [](char c) { return c == '+'; });
    if (marks) return next_word(line, end);
    // Before the prompt ends: BuildKit's "=>" ends like one.
    if (const auto run = after_build_step(line, at, end)) return *run;
    if (is_prompt_end(word.back())) return next_word(line, end);
    // "[alice@host ~]$": the prompt runs over a few words.
    if (word.front() == '[') {
      for (int words = 0; words < 3 && end < line.size(); ++words) {
        at = next_word(line, end);
        end = word_end(line, at);
        if (end - at >= 2 && line[end - 2] == ']' && is_prompt_end(line[end - 1])) return next_word(line, end);
      }
    }
    // zsh's "alice@host ~ %": the user and host, the folder, and the mark as a word of its own.
    if (word.find('@') != std::string_view::npos) {
      at = next_word(line, end);
      end = word_end(line, at);
      if (end == at) return pos;
      at = next_word(line, end);
      end = word_end(line, at);
      if (end - at == 1 && (line[at] == '%' || line[at] == '#')) return next_word(line, end);
    }
    return pos;
  }

  // Where the command of a RUN starts when the word at `at` opens the step that `docker build`
  // shows it under: the classic builder's "Step 3/7 : RUN …", BuildKit's "#5 [2/3] RUN …" and
  // "#7 [linux/amd64 build 2/5] RUN …" as plain progress, " => [2/3] RUN …",
  // " => CACHED [2/3] RUN …" and a failed step's " => ERROR [2/3] RUN …" on a terminal, and what
  // BuildKit tells of a failed step afterwards: " > [2/3] RUN …:" above its output, and the
  // Dockerfile's lines around it ("   3 | >>> RUN …", "   2 |     RUN …"). Only a few words are
  // looked at, once per line.
  static std::optional<std::size_t> after_build_step(std::string_view line, std::size_t at, std::size_t end) {
    const std::string_view word = line.substr(at, end - at);
    const auto next = [&] {
      at = next_word(line, end);
      end = word_end(line, at);
      return line.substr(at, end - at);
    };
    if (word == "Step") {
      if (!is_step_count(next(), true) || next() != ":") return std::nullopt;
    } else if (is_digits(word)) {
      if (next() != "|") return std::nullopt;
      if (line.substr(next_word(line, end)).starts_with(">>> ")) next();
    } else if (word == "=>" || word == ">" || (word.size() > 1 && word.front() == '#' && is_digits(word.substr(1)))) {
      std::string_view group = next();
      if (word == "=>" && (group == "CACHED" || group == "ERROR")) group = next();
      if (!group.starts_with('[')) return std::nullopt;
      // The stage and the platform may come before the step's count: "[linux/amd64 build 2/5]".
      for (int words = 0; !group.ends_with(']'); ++words) {
        if (words == 2) return std::nullopt;
        group = next();
        if (group.empty()) return std::nullopt;
      }
      group.remove_suffix(1);
      if (group.starts_with('[')) group.remove_prefix(1);
      if (!is_step_count(group, false)) return std::nullopt;
    } else {
      return std::nullopt;
    }
    if (next() != "RUN") return std::nullopt;
    return next_word(line, end);
  }

  // "2/5", the step and the number of steps; older builders wrote the step alone.
  static bool is_step_count(std::string_view text, bool step_alone) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return step_alone && is_digits(text);
    return is_digits(text.substr(0, slash)) && is_digits(text.substr(slash + 1));
  }

  static bool is_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  }

  static std::size_t word_end(std::string_view line, std::size_t at) {
    while (at < line.size() && !is_ascii_white_space(line[at])) ++at;
    return at;
  }

  static std::size_t next_word(std::string_view line, std::size_t at) {
    while (at < line.size() && is_ascii_white_space(line[at])) ++at;
    return at;
  }

  static bool is_prompt_end(char c) { return c == '$' || c == '#' || c == '%' || c == '>'; }

  // Without JSON members on the line, what the words find comes in order of place and is
  // written at once; else it waits to be merged with them.
  void found(std::size_t from, std::size_t to, SecretKind kind) {
    if (to <= from || text_.substr(from, to - from) == kRedactedText) return;
    ++finds_;
    if (!json_found_.empty()) {
      found_.push_back({from, to, kind});
    } else if (from >= flushed_) {
      replace(from, to, kRedactedText);
      tally_.add(kind);
    }
  }

  // A value's core; inside a shell's quoted command the quotes around it may be escaped.
  std::pair<std::size_t, std::size_t> command_value_core(std::string_view value) const {
    return quoted_.close == std::string_view::npos ? value_core(value) : value_core<true>(value);
  }

  // Where a value that opens a quote ends: the end of the word that closes it, or of the line.
  static std::size_t quoted_end(std::string_view line, std::size_t quote_at, std::size_t word_end) {
    const std::size_t close = line.find(line[quote_at], quote_at + 1);
    if (close == std::string_view::npos) return line.size();
    if (close < word_end) return word_end;
    std::size_t end = close;
    while (end < line.size() && !is_ascii_white_space(line[end])) ++end;
    return end;
  }

  // A word that is a secret because of the words before it: its core is replaced, the quotes
  // and punctuation around it stay. Answers where the next word starts.
  std::size_t secret_word(std::size_t start, std::string_view line, std::size_t from, std::size_t to) {
    if (line[from] == '"' || line[from] == '\'') {
      const std::size_t close = line.find(line[from], from + 1);
      if (close == std::string_view::npos || close >= to) {
        const std::size_t end = quoted_end(line, from, to);
        const std::size_t value_to = close == std::string_view::npos ? end : close;
        if (!is_secret_reference(line.substr(from + 1, value_to - from - 1)))
          found(start + from + 1, start + value_to, SecretKind::Assignment);
        return end;
      }
    }
    const auto [first, last] = command_value_core(line.substr(from, to - from));
    if (!is_secret_reference(line.substr(from + first, last - first)))
      found(start + from + first, start + from + last, SecretKind::Assignment);
    return to;
  }

  // "echo PW | sudo -S …", "printf '%s' PW | docker login --password-stdin": what echo or printf
  // writes into a command that reads a password on its standard input is the password. A
  // command given as one quoted argument ("bash -c \"echo …\"", "ssh host 'echo …'") counts too.
  [[gnu::noinline]] void piped_to(std::string_view line, std::size_t from, std::size_t to) {
    std::string_view word = line.substr(from, to - from);
    const char outer = is_quote(word.front()) ? word.front() : '\0';
    if (outer != '\0') word.remove_prefix(1);
    const bool printf = word == "printf";
    if (word != "echo" && !printf) return;
    // Inside a shell's quoted command the pipe and the reader end where that command does.
    const std::optional<PipeReader> reader = pipes_.reader_after(line, to, outer, quoted_.close);
    if (!reader) return;
    line_.command.stdin_form = reader->password_form;
    line_.command.printf = printf;
    line_.command.reads_arguments = line_.command.stdin_form.has_value();
  }

  // An operand of the echo or printf of such a pipe: its options and a printf format that only
  // places its arguments ("%s\n") stay.
  [[gnu::noinline]] std::size_t piped_secret_word(std::size_t start, std::string_view line, std::size_t from,
                                                  std::size_t to) {
    const std::string_view token = line.substr(from, to - from);
    CommandState& command = line_.command;
    const std::size_t operand = command.operands;
    if (operand == 0 && !command.printf && token.size() > 1 && token.starts_with('-')) return to;
    ++command.operands;
    if (command.printf && operand == 0 && token.find('%') != std::string_view::npos) return to;
    if (*command.stdin_form == PasswordForm::UserColonPassword) {
      user_password(start + from, token, ':');
      return to;
    }
    return secret_word(start, line, from, to);
  }

  // "chpasswd <<< 'bob:PW'", "read -s PW <<< 'x'", "sudo -S ls <<< PW": a here-string fed to a
  // command that reads a password on its standard input. Where the next word starts when the
  // word was such a here-string.
  [[gnu::noinline]] std::optional<std::size_t> here_string(std::size_t start, std::string_view line, std::size_t from,
                                                          std::size_t to) {
    // The command's words are read up to this one, each once however many here-strings follow.
    CommandState& command = line_.command;
    const std::size_t read_from = std::max(command.stdin_read_to, line_.command_start);
    if (from > read_from) command.stdin_reader.read(line.substr(read_from, from - read_from));
    command.stdin_read_to = std::max(read_from, from);
    const auto form = command.stdin_reader.form();
    if (!form) return std::nullopt;
    if (to == from + 3) {
      line_.next = next_word_holding(*form);
      return to;
    }
    if (*form == PasswordForm::UserColonPassword) {
      user_password(start + from + 3, line.substr(from + 3, to - from - 3), ':');
      return to;
    }
    return secret_word(start, line, from + 3, to);
  }

  // One word of the token rule; answers where the next word starts (a quoted value may run on).
  struct WordShape {
    bool equals = false;
    bool colon = false;
    bool slash = false;
    bool list = false;  // a comma or a semicolon
  };

  // Inlined into the loop over a line's words, as the short road of most words should be.
  [[gnu::always_inline]] std::size_t word(std::size_t start, std::string_view line, std::size_t from, std::size_t to,
                                          WordShape shape) {
    const bool after_header_option = std::exchange(line_.header_option, false);
    char user_separator = '\0';
    CommandState& command = line_.command;
    // Most words follow nothing that announced them: they take the short road.
    if (line_.next != NextWord::Plain || command.reads_arguments) {
      if (const auto end = announced_word(start, line, from, to, user_separator)) return *end;
    }
    if (kMayFeedStandardInput[static_cast<unsigned char>(line[from])]) {
      if (const auto end = feeds_standard_input(start, line, from, to)) return *end;
    }
    const std::size_t finds = finds_;
    const std::size_t end = plain_word(start, line, from, to, shape, after_header_option);
    // A user that is itself a token went whole; else only the password after the separator goes.
    if (user_separator != '\0' && finds_ == finds) user_password(start + from, line.substr(from, to - from), user_separator);
    return end;
  }

  // The first bytes of the words that may feed a command's standard input: "echo", "printf", a
  // quoted command that starts with one, a here-string.
  static constexpr std::array<bool, 256> kMayFeedStandardInput = [] {
    std::array<bool, 256> first{};
    for (const char c : {'e', 'p', '"', '\'', '<'}) first[static_cast<unsigned char>(c)] = true;
    return first;
  }();

  // An echo or printf that starts the command (also after a prompt, "$ echo …") or a quoted
  // command ("sh -c 'echo …"), a shell that opens a quoted command ("\"/bin/sh -c echo …"), and a
  // here-string: where the next word starts when the word was a here-string's secret.
  [[gnu::noinline]] std::optional<std::size_t> feeds_standard_input(std::size_t start, std::string_view line,
                                                                   std::size_t from, std::size_t to) {
    const char c = line[from];
    if (c == '<')
      return line.substr(from, to - from).starts_with("<<<") ? here_string(start, line, from, to) : std::nullopt;
    if (!is_quote(c)) {
      if (from == line_.command_start) piped_to(line, from, to);
    } else if (to - from > 1 && (line[from + 1] == 'e' || line[from + 1] == 'p')) {
      piped_to(line, from, to);
    } else if (to - from > 2 && line[to - 1] == 'h' &&
               (line[from + 1] == '/' || line[from + 1] == 's' || line[from + 1] == 'b')) {
      quoted_shell_command(line, from, to);
    }
    return std::nullopt;
  }

  // A failed build step quotes the command its shell ran: BuildKit's "process \"/bin/sh -c …\"
  // did not complete successfully", the classic builder's "The command '/bin/sh -c …' returned a
  // non-zero code", also as "sh -c" and with options ("/bin/bash -o pipefail -c"). The command
  // after -c starts afresh and ends at the quote that closes it.
  [[gnu::noinline]] void quoted_shell_command(std::string_view line, std::size_t from, std::size_t to) {
    const std::string_view shell = program_name(line.substr(from + 1, to - from - 1));
    if (shell != "sh" && shell != "bash") return;
    const std::optional<std::size_t> command = after_shell_options(line, to);
    if (!command) return;
    line_.command = {};
    line_.next = NextWord::Plain;
    line_.command_start = *command;
    quoted_.seen = true;
    quoted_.close = closing_quote_of_command(line, *command, line[from]);
  }

  // Where the command starts after a shell's options, the last of which is -c ("-c", "-ec",
  // "-o pipefail -c"); a few words at most are looked at.
  static std::optional<std::size_t> after_shell_options(std::string_view line, std::size_t at) {
    constexpr int kMostOptionWords = 6;
    bool argument_next = false;
    for (int words = 0; words < kMostOptionWords; ++words) {
      const std::size_t word_start = next_word(line, at);
      at = word_end(line, word_start);
      const std::string_view option = line.substr(word_start, at - word_start);
      if (std::exchange(argument_next, false)) continue;  // "pipefail" of "-o pipefail"
      if (option.size() < 2 || (option[0] != '-' && option[0] != '+') || option[1] == '-') return std::nullopt;
      const std::string_view letters = option.substr(1);
      const auto is_letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
      if (!std::all_of(letters.begin(), letters.end(), is_letter)) return std::nullopt;
      if (option[0] == '-' && letters.find('c') != std::string_view::npos) {
        const std::size_t command = next_word(line, at);
        return command < line.size() ? std::optional(command) : std::nullopt;
      }
      argument_next = letters.back() == 'o' || letters.back() == 'O';
    }
    return std::nullopt;
  }

  // Where the quoted command that starts at `from` ends, or the line's size. A double-quoted one
  // (Go's %q, as BuildKit writes it, and the shell alike) ends at the first quote no backslash
  // escapes. The classic builder writes a single-quoted one as it is, the quotes the command
  // holds unescaped ("'/bin/sh -c echo 'root:x' | chpasswd'"), and the shell's own "'\''" pairs
  // up the same way: it ends at the quote that ends a word outside the quotes it holds. A line
  // may hold many quoted shells, each of whose searches would read the rest of it again, so a
  // command shares the end found by a search that started before it and had not ended yet: for
  // a double-quoted one, the last such search (a command starts after white space, where no
  // escape runs across); for a single-quoted one, the last along its strand (QuoteStrands), as a
  // search that is inside quotes where the command starts pairs up its quotes otherwise. The
  // close is a quote like any other to the strands it does not end.
  std::size_t closing_quote_of_command(std::string_view line, std::size_t from, char quote) {
    QuotedCommandScan& scan =
        quote == '"' ? quoted_.double_quoted_scan : quoted_.single_quoted_scans.at(line, from);
    if (from >= scan.from && from < scan.close) return scan.close;
    std::size_t close = line.size();
    char inner = '\0';
    for (std::size_t pos = from; pos < line.size(); ++pos) {
      const char c = line[pos];
      if (quote == '"') {
        if (c == '\\') {
          ++pos;
        } else if (c == '"') {
          close = pos;
          break;
        }
      } else if (inner != '\0') {
        if (c == inner) inner = '\0';
      } else if (c == quote && pos > from && !is_ascii_white_space(line[pos - 1]) &&
                 (pos + 1 == line.size() || is_ascii_white_space(line[pos + 1]))) {
        close = pos;
        break;
      } else if (is_quote(c)) {
        inner = c;
      }
    }
    scan = {from, close};
    return close;
  }

  // A word that the words before it may have announced as a secret: where the next word starts
  // when it was one, else nothing (and the separator of "user:password" when it is that).
  [[gnu::noinline]] std::optional<std::size_t> announced_word(std::size_t start, std::string_view line,
                                                              std::size_t from, std::size_t to, char& user_separator) {
    const std::string_view token = line.substr(from, to - from);
    switch (std::exchange(line_.next, NextWord::Plain)) {
      case NextWord::Plain: break;
      case NextWord::AuthValue:
        if (is_auth_scheme(trim_value_wrapping(token))) {
          line_.next = NextWord::Secret;
          return to;
        }
        [[fallthrough]];
      case NextWord::Secret:
        if (is_shell_operator(token)) break;
        return secret_word(start, line, from, to);
      case NextWord::OptionSecret:
        if (token.starts_with('-') || is_shell_operator(token) || names_option_in_sentence(token)) break;
        return secret_word(start, line, from, to);
      case NextWord::OptionSecretUnlessNumber:
        if (token.starts_with('-') || is_shell_operator(token) || is_port(token) || names_option_in_sentence(token))
          break;
        return secret_word(start, line, from, to);
      case NextWord::UserPassword: user_separator = ':'; break;
      case NextWord::UserPercentPassword: user_separator = '%'; break;
      case NextWord::AfterKey:
        if (token == "=") {
          line_.next = NextWord::Secret;
          return to;
        }
        if (token.starts_with('=')) return secret_word(start, line, from + 1, to);
        // "aws configure set aws_secret_access_key VALUE", "git config user.password VALUE"
        if (line_.command.config_set && line_.configuration_key && !token.starts_with('-') && !is_shell_operator(token))
          return secret_word(start, line, from, to);
        break;
      case NextWord::HeaderValue: return header_value(start, line, from);
      case NextWord::SqlValue:
        if (is_quote(token.front())) return secret_word(start, line, from, to);
        if (token == "=") {
          line_.next = NextWord::Secret;
          return to;
        }
        if (token.starts_with('=')) return secret_word(start, line, from + 1, to);
        // SET PASSWORD FOR user = 'x'
        line_.command.sql_password_for = sql_word(sql_keyword_text(token)) == SqlWord::For;
        break;
    }
    CommandState& command = line_.command;
    if (command.stdin_form && !is_shell_operator(token)) {
      // "pw|sudo -S x": the pipe ends the operands within the word.
      const std::size_t pipe = is_quote(token.front()) ? std::string_view::npos : token.find('|');
      if (pipe == std::string_view::npos) return piped_secret_word(start, line, from, to);
      if (pipe > 0) piped_secret_word(start, line, from, from + pipe);
      command = {};
      line_.command_start = std::min(from + pipe + 1, to);
      return to;
    }
    if (command.program == PasswordProgram::Htpasswd && command.htpasswd.is_password(token))
      return secret_word(start, line, from, to);
    if ((command.program == PasswordProgram::Rabbitmqctl || command.program == PasswordProgram::Mc) &&
        command.subcommand.is_password(command.program, token))
      return secret_word(start, line, from, to);
    return std::nullopt;
  }

  [[gnu::always_inline]] std::size_t plain_word(std::size_t start, std::string_view line, std::size_t from,
                                                std::size_t to, WordShape shape, bool after_header_option) {
    const std::string_view token = line.substr(from, to - from);
    if (!shape.equals || !token_rule(start, line, from, to, shape.list)) {
      if (const auto kind = classify_token(token)) found(start + from, start + to, *kind);
      else if (shape.colon) colon_word(start + from, token, shape.slash, from == line_.first_word && is_last_word(line, to));
      else if (token.front() == '<') {
        line_.xml_tag = token.size() > 1 && std::isalpha(static_cast<unsigned char>(token[1]));
        xml_element(start + from, token);
      }
    }
    announce(start + from, token, shape, after_header_option);
    return std::max(std::exchange(line_.resumed_at, 0), to);
  }

  // The "key=value" part of the token rule; true when it decided the token. A value that opens
  // a quote runs to the word that closes it.
  bool token_rule(std::size_t start, std::string_view line, std::size_t from, std::size_t to, bool list) {
    bool decided = false;
    // "--from-literal=password=x", "AccountName=a;AccountKey=b": the key that names the secret
    // may follow another key or value.
    const std::string_view through_word = line.substr(0, to);
    WordValues values(line, from, to);
    std::size_t key_from = from;
    for (std::size_t eq = through_word.find('=', key_from); eq != std::string_view::npos;
         eq = through_word.find('=', key_from)) {
      const std::string_view before = line.substr(key_from, eq - key_from);
      const std::size_t value_at = eq + 1;
      const std::size_t list_key = list ? after_list_separator(before) : 0;
      const std::size_t value_to = list ? values.end(value_at, list_key > 0 && before[list_key - 1] == ',') : to;
      const std::string_view raw_value = line.substr(value_at, value_to - value_at);
      const std::string_view value = values.value(value_at, value_to);
      if (value.empty()) break;
      const std::string_view key = strip_option_dashes(before.substr(list_key));
      std::optional<SecretKind> kind;
      if (value == kRedactedText) {
        decided = true;
      } else if (const auto separator = user_option_separator(key)) {
        user_password(start + value_at, raw_value, *separator);
        decided = true;
      } else if (names_secret(key) && !is_working_directory_variable(key, value)) {
        // "DB_PASSWORD=${DB_PASSWORD}" only says where the value comes from.
        if (is_secret_reference(value)) decided = true;
        else kind = SecretKind::Assignment;
      } else if (line_.xml_secret_key && key == "value" && is_quote(line[value_at])) {
        // <add key="DbPassword" value="…"/>: the value of the setting that the key named.
        line_.xml_secret_key = false;
        const std::size_t close = line.find(line[value_at], value_at + 1);
        const std::size_t value_close = close == std::string_view::npos ? line.size() : close;
        if (!is_secret_reference(line.substr(value_at + 1, value_close - value_at - 1)))
          found(start + value_at + 1, start + value_close, SecretKind::Assignment);
        if (value_close >= to) {
          std::size_t end = value_close;
          while (end < line.size() && !is_ascii_white_space(line[end])) ++end;
          line_.resumed_at = end;
        }
        decided = true;
      } else {
        if (line_.xml_tag && (key == "key" || key == "name") && names_secret(value)) line_.xml_secret_key = true;
        kind = classify_token(values.token(value, value_to));
      }
      if (kind) {
        std::size_t end = value_to;
        if (value_to == to && is_quote(line[value_at]) &&
            line.substr(value_at + 1, to - value_at - 1).find(line[value_at]) == std::string_view::npos) {
          end = quoted_end(line, value_at, to);
          line_.resumed_at = end;
        }
        found(start + value_at, start + end, *kind);
        decided = true;
      }
      if (!decided) {
        key_from = value_at;
      } else if (value_to < to) {
        key_from = value_to + 1;
      } else {
        break;
      }
    }
    return decided;
  }

  // Where the key after the last "," or ";" of a list starts in `before`.
  static std::size_t after_list_separator(std::string_view before) {
    for (std::size_t pos = before.size(); pos > 0; --pos) {
      if (before[pos - 1] == ',' || before[pos - 1] == ';') return pos;
    }
    return 0;
  }

  static std::string_view strip_option_dashes(std::string_view key) {
    return trim_quotes(key.substr(std::min(key.find_first_not_of('-'), key.size())));
  }

  // The option that holds "user:password" (curl) or "user%password" (the Samba tools), as
  // "--user=…"; the separator between the two.
  std::optional<char> user_option_separator(std::string_view key) const {
    if (line_.command.program == PasswordProgram::Curl && (key == "user" || key == "proxy-user")) return ':';
    if (line_.command.program == PasswordProgram::Samba && key == "user") return '%';
    return std::nullopt;
  }

  // The password of "user:password" or "user%password"; a user alone is no secret (the program
  // then asks for the password).
  void user_password(std::size_t at, std::string_view value, char separator) {
    const auto [first, last] = command_value_core(value);
    const std::string_view core = value.substr(first, last - first);
    const std::size_t mark = core.find(separator);
    if (mark == std::string_view::npos) return;
    found(at + first + mark + 1, at + last, SecretKind::Assignment);
  }

  // The value of a short option that carries a password ("-pSECRET", "-uuser:SECRET").
  void password_value(std::size_t at, std::string_view value, PasswordForm form) {
    switch (form) {
      case PasswordForm::Password: {
        const auto [first, last] = value_core(value);
        found(at + first, at + last, SecretKind::Assignment);
        break;
      }
      case PasswordForm::UserColonPassword: user_password(at, value, ':'); break;
      case PasswordForm::UserPercentPassword: user_password(at, value, '%'); break;
    }
  }

  static NextWord next_word_holding(PasswordForm form) {
    switch (form) {
      case PasswordForm::Password: return NextWord::Secret;
      case PasswordForm::UserColonPassword: return NextWord::UserPassword;
      case PasswordForm::UserPercentPassword: return NextWord::UserPercentPassword;
    }
    return NextWord::Plain;
  }

  // Whether nothing but white space follows `to`.
  static bool is_last_word(std::string_view line, std::size_t to) {
    return std::all_of(line.begin() + static_cast<std::ptrdiff_t>(to), line.end(), is_ascii_white_space);
  }

  // Credentials that a word with a colon may hold: in a URL, or as a line of a PostgreSQL
  // password file, which is a line of its own or is quoted to be written to the file.
  void colon_word(std::size_t at, std::string_view token, bool slash, bool whole_line) {
    if (slash && token.find("://") != std::string_view::npos) {
      url_credentials(at, token);
      return;
    }
    if (!whole_line && !is_quote(token.front())) return;
    const auto [first, last] = value_core(token);
    // A name before a colon ("\"key\":", "'Cookie:") is no line of the file.
    if (last == 0 || token[last - 1] == ':') return;
    if (const auto password = pgpass_password(token.substr(first, last - first)))
      found(at + first + password->offset, at + first + password->offset + password->length, SecretKind::Assignment);
  }

  // An XML element named like a secret, with its text: "<password>S3cret</password>" as Maven's
  // and many servers' settings hold it.
  [[gnu::noinline]] void xml_element(std::size_t at, std::string_view token) {
    const std::size_t close = token.find('>');
    if (close == std::string_view::npos || close < 2 || close + 1 == token.size()) return;
    if (!names_secret(token.substr(1, close - 1))) return;
    const std::size_t text_end = std::min(token.find("</", close), token.size());
    const std::string_view text = token.substr(close + 1, text_end - close - 1);
    if (text.empty() || is_secret_reference(text)) return;
    found(at + close + 1, at + text_end, SecretKind::Assignment);
  }

  // "scheme://user:password@host" anywhere in the token: the password goes; a user name goes
  // only when it is itself a credential ("https://TOKEN@host").
  void url_credentials(std::size_t at, std::string_view token) {
    UrlWordEnds ends;
    for (std::size_t mark = token.find("://"); mark != std::string_view::npos; mark = token.find("://", mark + 3)) {
      if (mark == 0 || !std::isalpha(static_cast<unsigned char>(token[mark - 1]))) continue;
      const std::size_t authority = mark + 3;
      const std::size_t authority_end = std::min(token.find_first_of("/?#\"'`<>()", authority), token.size());
      const std::string_view host_part = token.substr(authority, authority_end - authority);
      const std::size_t at_sign = host_part.rfind('@');
      if (at_sign == std::string_view::npos) {
        unencoded_url_password(at, token, authority, host_part, ends);
        continue;
      }
      const std::string_view user_info = host_part.substr(0, at_sign);
      const std::size_t colon = user_info.find(':');
      if (colon != std::string_view::npos) {
        found(at + authority + colon + 1, at + authority + at_sign, SecretKind::Assignment);
      } else if (const auto kind = url_user_kind(user_info)) {
        found(at + authority, at + authority + at_sign, *kind);
      }
    }
  }

  // Where the address that a word holds ends, and its next "@", as the addresses of one word
  // ("a://h:p" many times over) ask in turn. An address starts past "://", never at 0, so a
  // place at 0 has not been looked for yet; each look starts past the last one found, so the word
  // is read once for all of them.
  struct UrlWordEnds {
    std::size_t word_end = 0;
    std::size_t at_sign = 0;

    static std::size_t next(std::size_t& found, std::size_t from, std::string_view token, std::string_view any_of) {
      if (found < from) found = std::min(token.find_first_of(any_of, from), token.size());
      return found;
    }
  };

  // A password typed with "/", "?" or "#" in it rather than percent-encoded
  // ("postgres://admin:abc#def@db/x") ends the address's host part early. When what follows
  // the first colon is no port and an "@" comes later in the word, it is such a password.
  void unencoded_url_password(std::size_t at, std::string_view token, std::size_t authority,
                              std::string_view host_part, UrlWordEnds& ends) {
    const std::size_t colon = host_part.find(':');
    if (colon == std::string_view::npos || host_part.starts_with('[') || is_port(host_part.substr(colon + 1))) return;
    const std::size_t word_end = UrlWordEnds::next(ends.word_end, authority, token, "\"'`<>()");
    const std::size_t at_sign = UrlWordEnds::next(ends.at_sign, authority + colon + 1, token, "@");
    if (at_sign >= word_end) return;
    found(at + authority + colon + 1, at + at_sign, SecretKind::Assignment);
  }

  // The value of a header whose name says it is a secret ("Cookie: a=1; b=2"): the rest of the
  // argument that the name opened with a quote, or of the line in a trace.
  std::size_t header_value(std::size_t start, std::string_view line, std::size_t from) {
    const char quote = std::exchange(line_.header_quote, '\0');
    const std::size_t close = quote == '\0' ? std::string_view::npos : line.find(quote, from);
    std::size_t value_to = close == std::string_view::npos ? line.size() : close;
    while (value_to > from && is_ascii_white_space(line[value_to - 1])) --value_to;
    found(start + from, start + value_to, SecretKind::Assignment);
    if (close == std::string_view::npos) return line.size();
    std::size_t end = close;
    while (end < line.size() && !is_ascii_white_space(line[end])) ++end;
    return end;
  }

  // OpenSSL's password arguments say where the password is: "pass:SECRET" holds it, "env:",
  // "file:", "fd:" and "stdin" only point to it. True when the word was one of them or an
  // option that takes one (-pass, -passin, -passout, -password).
  bool openssl_password(std::size_t at, std::string_view token) {
    const auto [first, last] = value_core(token);
    if (token.substr(first, last - first).starts_with("pass:")) {
      found(at + first + 5, at + last, SecretKind::Assignment);
      return true;
    }
    return token.starts_with("-pass");
  }

  // What the word tells about the words after it.
  void announce(std::size_t at, std::string_view token, WordShape shape, bool after_header_option) {
    const char first = token.front();
    if (!shape.colon) {
      // Program names, SQL keywords ("\"ALTER") and the .netrc keywords hold no colon.
      const std::string_view keyword = shape.slash                      ? program_name(token)
                                       : is_quote(first) || first == '(' ? sql_keyword_text(token)
                                                                          : token;
      if (kKeywords.may_be(keyword)) {
        if (!shape.equals) {
          if (is_password_directive(keyword)) {
            line_.next = first == '-' ? NextWord::OptionSecret : NextWord::Secret;
            return;
          }
          note_program(keyword);
          if ((keyword.front() == 's' || keyword.front() == 'c') &&
              std::find(kConfigWords.begin(), kConfigWords.end(), keyword) != kConfigWords.end())
            line_.command.config_set = true;
        }
        if (sql_statement_word(keyword)) return;
      }
    }
    if (line_.command.program != PasswordProgram::None && program_option(at, token)) return;
    if (first == '-' ? token == "-H" || token == "--header" : (first == '>' || first == '<') && token.size() == 1)
      line_.header_option = true;
    if (line_.command.sql_password_for && token == "=") {
      line_.next = NextWord::Secret;
      return;
    }
    if (shape.equals) return;
    if (line_.netrc && (token == "password" || token == "account")) {
      line_.next = NextWord::Secret;
      return;
    }

    std::string_view key = token;
    while (!key.empty() && (is_quote(key.front()) || key.front() == '{' || key.front() == ',')) key.remove_prefix(1);
    if (key.empty()) return;
    if (key.ends_with(':')) {
      // "Authorization: Bearer x" in a header argument or in curl's trace; other headers that
      // name a secret likewise ("-H 'Cookie: a=1; b=2'", "> X-Api-Key: x"). Other names before
      // a colon inside a line are prose or output more often than settings.
      key.remove_suffix(1);
      key = trim_quotes(key);
      std::array<char, 32> buffer{};
      if (!key.empty() && (key.back() == 'n' || key.back() == 'N') &&
          lower_ascii_end(key, buffer).ends_with("authorization")) {
        line_.next = NextWord::AuthValue;
      } else if (const bool opens_quote = is_quote(token.front()) && token.find(token.front(), 1) == std::string_view::npos;
                 (opens_quote || after_header_option) && names_secret(key)) {
        line_.next = NextWord::HeaderValue;
        line_.header_quote = opens_quote ? token.front() : '\0';
      }
      return;
    }
    if (key.size() >= 19 && ((key.back() | 0x20) == 'r' || (key.back() | 0x20) == 'c')) {
      std::array<char, 32> buffer{};
      const std::string_view lower = lower_ascii_end(key, buffer);
      if (lower.ends_with("authorization:bearer") || lower.ends_with("authorization:basic")) {
        line_.next = NextWord::Secret;
        return;
      }
    }
    // Most words are settled by their last two letters before quotes, without taking them apart.
    std::size_t end = key.size();
    while (end > 0 && is_quote(key[end - 1])) --end;
    if (end < 2 || !ends_like_secret_name(key[end - 2], key[end - 1])) return;
    const std::string_view name = strip_option_dashes(key);
    if (!names_secret(name)) return;
    // A bare name waits for "=": "aws_secret_access_key = x".
    if (!key.starts_with('-')) {
      line_.next = NextWord::AfterKey;
      line_.configuration_key = is_configuration_key(name);
      return;
    }
    // "--password x", "-token x"; in a sentence, unless the sentence goes on after it.
    line_.next = is_ambiguous_alone(name) ? NextWord::OptionSecretUnlessNumber : NextWord::OptionSecret;
  }

  // "Using --password via the CLI is insecure", "Set the --token flag": a line that reads as a
  // sentence names the option, and the word after it carries the sentence on. Any other word
  // there is the value, as in "Retrying mysql --password VALUE".
  bool names_option_in_sentence(std::string_view next_word) const {
    return line_.prose && continues_sentence(next_word);
  }

  // The options and arguments by which the program of the command takes a password; true when
  // the word was one.
  bool program_option(std::size_t at, std::string_view token) {
    const PasswordProgram program = line_.command.program;
    if (program == PasswordProgram::Openssl && openssl_password(at, token)) return true;
    if (!token.starts_with('-')) return false;
    if (token == "--user" || token == "--proxy-user") {
      const auto separator = user_option_separator(token.substr(2));
      if (separator) line_.next = *separator == ':' ? NextWord::UserPassword : NextWord::UserPercentPassword;
      return separator.has_value();
    }
    // Short options that carry a password, by the program they belong to.
    const auto option = short_password_option(program, token);
    if (!option) return false;
    if (option->value_at == token.size()) line_.next = next_word_holding(option->form);
    else password_value(at + option->value_at, token.substr(option->value_at), option->form);
    return true;
  }

  // A statement that sets a password: "CREATE USER x PASSWORD 'y'", "ALTER ROLE x WITH
  // PASSWORD 'y'", "SET PASSWORD = 'y'", "… IDENTIFIED BY 'y'". True when the word was taken.
  bool sql_statement_word(std::string_view keyword) {
    CommandState& command = line_.command;
    const SqlWord word = sql_word(keyword);
    if (word == SqlWord::Statement) command.sql = true;
    if (!command.sql) return false;
    if (word == SqlWord::Identified) command.sql_identified = true;
    if (word == SqlWord::Password || (word == SqlWord::By && command.sql_identified)) {
      command.sql_identified = false;
      line_.next = NextWord::SqlValue;
      return true;
    }
    return false;
  }

  void note_program(std::string_view word) {
    CommandState& command = line_.command;
    if (word == "login" && (command.program == PasswordProgram::Docker || command.program == PasswordProgram::Az)) {
      command.program =
          command.program == PasswordProgram::Docker ? PasswordProgram::DockerLogin : PasswordProgram::AzLogin;
      return;
    }
    const PasswordProgram program = password_program(word);
    if (program == PasswordProgram::None) return;
    command.program = program;
    command.htpasswd = {};
    command.subcommand = {};
    command.reads_arguments = program == PasswordProgram::Htpasswd || program == PasswordProgram::Rabbitmqctl ||
                              program == PasswordProgram::Mc;
  }

  // String members of JSON written on one line whose key names a secret:
  // {"user": "bob", "password": "x"} keeps its form with the value replaced.
  //
  // A Secret printed as one line of JSON ("kubectl get secret s -o json | jq -c") holds its
  // secrets in the members of its "data" and "stringData" objects, whatever their names; a
  // Docker configuration's "auth" holds "user:password" in base64.
  void json_members(std::size_t start, std::string_view line) {
    std::size_t pos = line.find('"');
    // Where the "data" or "stringData" object that the members are in opened, and which; and the
    // first brace after that, looked for once for all the members before it.
    std::optional<std::size_t> data_object;
    std::size_t data_brace = 0;
    const auto open_data_object = [&](std::size_t at) {
      data_object = at;
      data_brace = line.find_first_of("{}", at);
    };
    bool string_data = false;
    std::optional<DocumentKind> document;
    while (pos != std::string_view::npos) {
      const std::size_t key_end = string_end(line, pos);
      if (key_end == std::string_view::npos) return;
      if (data_object && data_brace < pos) {
        if (line[data_brace] == '}') data_object.reset();
        else open_data_object(data_brace + 1);  // a nested object: skipped as a value
      }
      std::size_t next = key_end + 1;
      while (next < line.size() && (line[next] == ' ' || line[next] == '\t')) ++next;
      if (next < line.size() && line[next] == ':') {
        ++next;
        while (next < line.size() && (line[next] == ' ' || line[next] == '\t')) ++next;
        const std::string_view key = line.substr(pos + 1, key_end - pos - 1);
        if (next < line.size() && line[next] == '"') {
          const std::size_t value_end = string_end(line, next);
          if (value_end == std::string_view::npos) return;
          const std::string_view value = line.substr(next + 1, value_end - next - 1);
          bool secret = names_secret(key) ? !is_secret_reference(value) : key == "auth" && is_basic_credentials(value);
          if (!secret && data_object && !value.empty()) {
            if (!document) document = document_kind(line);
            // Without a "kind" on the line, a value in base64 is taken for a Secret's.
            secret = string_data || *document == DocumentKind::Secret ||
                     (*document == DocumentKind::Unknown && looks_base64(value));
          }
          if (secret) json_found_.push_back({start + next + 1, start + value_end, SecretKind::Assignment});
          pos = line.find('"', value_end + 1);
          continue;
        }
        if (next < line.size() && line[next] == '{' && (key == "data" || key == "stringData")) {
          open_data_object(next + 1);
          string_data = key == "stringData";
        }
      }
      pos = line.find('"', key_end + 1);
    }
  }

  // Base64 of "user:password", as a Docker configuration's "auth" member holds it.
  static bool is_basic_credentials(std::string_view value) {
    if (value.size() < 8 || !looks_base64(value)) return false;
    const auto bytes = base64_decode_strict(value);
    if (!bytes) return false;
    const auto colon = std::find(bytes->begin(), bytes->end(), static_cast<std::uint8_t>(':'));
    return colon != bytes->begin() && colon != bytes->end() && colon + 1 != bytes->end() &&
           std::all_of(bytes->begin(), bytes->end(), [](std::uint8_t b) { return b >= 0x20 && b != 0x7f; });
  }

  enum class DocumentKind : std::uint8_t { Unknown, Secret, Other };

  // What a line of JSON is by its "kind" member: a Secret, another object, or not said.
  static DocumentKind document_kind(std::string_view line) {
    DocumentKind kind = DocumentKind::Unknown;
    for (std::size_t at = line.find("\"kind\""); at != std::string_view::npos; at = line.find("\"kind\"", at + 1)) {
      std::size_t pos = at + 6;
      while (pos < line.size() && (line[pos] == ' ' || line[pos] == ':')) ++pos;
      if (line.substr(pos).starts_with("\"Secret\"")) return DocumentKind::Secret;
      if (pos > at + 6 && pos < line.size() && line[pos] == '"') kind = DocumentKind::Other;
    }
    return kind;
  }

  // The closing quote of the string that opens at `open`, past escaped characters.
  static std::size_t string_end(std::string_view line, std::size_t open) {
    for (std::size_t pos = line.find('"', open + 1); pos != std::string_view::npos; pos = line.find('"', pos + 1)) {
      // Escaped by an odd number of backslashes before it.
      std::size_t backslashes = 0;
      while (pos - backslashes > open + 1 && line[pos - 1 - backslashes] == '\\') ++backslashes;
      if (backslashes % 2 == 0) return pos;
    }
    return std::string_view::npos;
  }

  // Both lists are in order of place; where two finds overlap the earlier one is written.
  void write_found() {
    std::size_t written_to = 0;
    std::size_t a = 0;
    std::size_t b = 0;
    while (a < found_.size() || b < json_found_.size()) {
      const bool take_a = b >= json_found_.size() || (a < found_.size() && found_[a].from <= json_found_[b].from);
      const Found& next = take_a ? found_[a++] : json_found_[b++];
      if (next.from < written_to || next.to <= next.from || text_.substr(next.from, next.to - next.from) == kRedactedText)
        continue;
      replace(next.from, next.to, kRedactedText);
      tally_.add(next.kind);
      written_to = next.to;
    }
  }

  struct Found {
    std::size_t from;
    std::size_t to;
    SecretKind kind;
  };

  // What the words of the current command have said so far; ";", "|" and "&&" start another.
  struct CommandState {
    PasswordProgram program = PasswordProgram::None;
    HtpasswdArguments htpasswd;
    bool sql = false;
    bool sql_identified = false;
    bool sql_password_for = false;
    SubcommandArguments subcommand;
    // A program that takes the password at a place among its arguments, or an echo or printf
    // that feeds one on its standard input: every word is looked at.
    bool reads_arguments = false;
    bool config_set = false;  // a command that sets configuration
    // Set when the command is an echo or printf piped into a command that reads a password.
    std::optional<PasswordForm> stdin_form;
    // The command's words read so far for a here-string, and where they end.
    StdinPasswordCommand stdin_reader;
    std::size_t stdin_read_to = 0;
    bool printf = false;
    std::size_t operands = 0;
  };

  // A quoted command whose end was looked for: where it starts and ends.
  struct QuotedCommandScan {
    std::size_t from = 0;
    std::size_t close = 0;
  };

  // The shells' quoted commands of the current line. Kept apart from `LineState`, which every
  // line sets afresh, so that the many lines without one pay nothing for them.
  struct QuotedCommands {
    bool seen = false;  // the line holds one, and this is to be set afresh for the next
    // The quote that closes the one the current command is in; npos outside one.
    std::size_t close = std::string_view::npos;
    QuotedCommandScan double_quoted_scan;  // the last one
    QuoteStrands<QuotedCommandScan> single_quoted_scans{'\0'};  // the last one along each strand
  };

  // What the words of the current line have said so far.
  struct LineState {
    NextWord next = NextWord::Plain;
    CommandState command;
    std::size_t first_word = 0;  // where the line's first word starts
    bool netrc = false;          // the line belongs to a ~/.netrc entry
    bool header_option = false;   // the word before was -H, --header, or ">" or "<" of a trace
    char header_quote = '\0';     // the quote that a header's name opened
    std::size_t resumed_at = 0;
    std::size_t command_start = 0;  // where the current command's first word starts
    bool prose = false;             // the line opens as a sentence ("Using", "WARNING!")
    bool xml_tag = false;           // a word opened an XML element ("<add")
    bool xml_secret_key = false;    // its key="…" named a secret
    bool configuration_key = false; // the name before the word is one as configuration commands write
  };

  std::string_view text_;
  std::string out_;
  // Everything of `text_` before this offset has been written to `out_` or replaced.
  std::size_t flushed_ = 0;
  RedactionTally tally_;
  bool inside_private_key_ = false;
  bool netrc_entry_ = false;
  KubeSecretValues kube_;
  LineState line_;
  QuotedCommands quoted_;
  // What the echo and printf words of the current line pipe into.
  PipedCommands pipes_;
  std::vector<Found> found_;
  std::vector<Found> json_found_;
  // How many secrets the words have found so far.
  std::size_t finds_ = 0;
};

}  // namespace

Redaction redact_text(std::string_view text) { return Redactor(text).run(); }

}  // namespace tessak
