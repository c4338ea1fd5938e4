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
#include "common/unicode_case.hpp"
#include "common/unicode_text.hpp"

namespace tessak {
namespace {

constexpr std::array<std::string_view, 15> kSecretNames = {
    "password",   "passwd",       "pwd",           "secret",        "token",
    "api_key",    "apikey",       "api-key",       "access_key",    "secret_key",
    "access_token", "refresh_token", "client_secret", "private_key", "authorization",
};

constexpr std::size_t kMaxKeyBytes = 40;
// Lower-casing shrinks UTF-8 text at most threefold (the three-byte Kelvin sign becomes "k"),
// so a longer key cannot become a secret name and need not be lower-cased at all.
constexpr std::size_t kMaxKeyBytesBeforeLowering = 3 * kMaxKeyBytes;

bool is_secret_name(std::string_view key) {
  return std::find(kSecretNames.begin(), kSecretNames.end(), key) != kSecretNames.end();
}

// Rails names its secret "secret_key_base", which ends in none of the names.
bool ends_with_secret_name(std::string_view key) {
  return key.ends_with("secret_key_base") ||
         std::any_of(kSecretNames.begin(), kSecretNames.end(), [&](std::string_view n) { return key.ends_with(n); });
}

// A key lower-cased for comparison with the secret names, kept on the stack: keys are looked at
// for nearly every token, and most never come close to a secret name.
class LoweredKey {
 public:
  static std::optional<LoweredKey> of(std::string_view key) {
    if (key.empty() || key.size() > kMaxKeyBytesBeforeLowering) return std::nullopt;
    LoweredKey out;
    if (std::all_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      if (key.size() > kMaxKeyBytes) return std::nullopt;
      std::transform(key.begin(), key.end(), out.bytes_.begin(),
                     [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
      out.size_ = key.size();
      return out;
    }
    const std::string lower = unicode_lower(key);
    if (lower.empty() || lower.size() > kMaxKeyBytes) return std::nullopt;
    std::copy(lower.begin(), lower.end(), out.bytes_.begin());
    out.size_ = lower.size();
    return out;
  }

  std::string_view view() const { return {bytes_.data(), size_}; }

 private:
  std::array<char, kMaxKeyBytes> bytes_{};
  std::size_t size_ = 0;
};

bool is_quote(char c) { return c == '"' || c == '\''; }

// False when a key whose last two bytes these are can neither be nor end with a secret name
// once lower-cased. Every name ends in one of these pairs of letters, and no character but an
// ASCII capital lower-cases to a letter of them: most words are settled by their last two
// bytes, before any lower-casing.
bool ends_like_secret_name(char second_last, char last) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  const char before = lower(second_last);
  switch (lower(last)) {
    case 'd': return before == 'r' || before == 'w';  // password, passwd, pwd
    case 't': return before == 'e';                   // secret
    case 'n': return before == 'e' || before == 'o';  // token, authorization
    case 'y': return before == 'e';                   // api_key
    case 'e': return before == 's';                   // secret_key_base
    default: return false;
  }
}

bool may_name_secret(std::string_view key) {
  return key.size() >= 3 && ends_like_secret_name(key[key.size() - 2], key.back());
}

// A key that names a secret in a token rule: it is, or ends with, a secret name ("db_password",
// "--client-secret", "X-Auth-Token"), and is not the negation of one ("--no-password").
bool names_secret(std::string_view key) {
  if (!may_name_secret(key)) return false;
  const auto lowered = LoweredKey::of(key);
  if (!lowered) return false;
  const std::string_view name = lowered->view();
  return !name.starts_with("no-") && !name.starts_with("no_") && ends_with_secret_name(name);
}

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

constexpr bool is_ascii_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// What one byte means to the scan of a line's words, looked up once per byte.
constexpr std::uint8_t kWhiteSpaceByte = 1;
constexpr std::uint8_t kEqualsByte = 2;
constexpr std::uint8_t kColonByte = 4;
constexpr std::uint8_t kSlashByte = 8;
constexpr std::array<std::uint8_t, 256> kByteClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (std::size_t byte = 0; byte < classes.size(); ++byte) {
    const char c = static_cast<char>(byte);
    if (is_ascii_white_space(c)) classes[byte] = kWhiteSpaceByte;
  }
  classes['='] = kEqualsByte;
  classes[':'] = kColonByte;
  classes['/'] = kSlashByte;
  return classes;
}();

// Quotes, parentheses, commas, semicolons and backquotes around a value.
bool is_value_wrapping(char c) {
  return c == '"' || c == '\'' || c == '(' || c == ')' || c == ',' || c == ';' || c == '`';
}

// The core of a value token: the quotes and punctuation around it set aside, as offsets.
std::pair<std::size_t, std::size_t> value_core(std::string_view token) {
  std::size_t first = 0;
  std::size_t last = token.size();
  while (first < last && is_value_wrapping(token[first])) ++first;
  if (first == last) return {0, 0};
  while (is_value_wrapping(token[last - 1])) --last;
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
  AuthValue,       // after "Authorization:": a scheme word stays, else it is the secret
  UserPassword,    // "user:password" of curl's -u: the part after the first ":"
  AfterKey,        // after a bare secret name: "=" or "=value" follow in "key = value"
};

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
    tokens(start, text);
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
      const auto key = LoweredKey::of(raw_key);
      if (!key || !is_secret_name(key->view())) continue;
      const std::string_view value = line.substr(at + 1);
      const std::string_view trimmed = trim_unicode_white_space(value);
      if (trimmed.empty() || trimmed == kRedactedText) return false;
      const std::size_t value_start = start + static_cast<std::size_t>(trimmed.data() - line.data());
      copy_to(value_start);
      const std::string_view first_word = trimmed.substr(0, first_white_space(trimmed));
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
  void tokens(std::size_t start, std::string_view line) {
    found_.clear();
    json_found_.clear();
    json_members(start, line);
    line_ = {};
    std::size_t pos = 0;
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
                            .slash = (marks & kSlashByte) != 0};
      const std::string_view token = line.substr(token_start, pos - token_start);
      pos = word(start, line, token_start, pos, shape);
      // The next command of the line starts afresh.
      if (token.back() == ';' || ((token.front() == '|' || token.front() == '&') && is_shell_operator(token))) {
        line_.curl = line_.sshpass = line_.mysql = false;
        line_.next = NextWord::Plain;
      }
    }
    write_found();
  }

  // Without JSON members on the line, what the words find comes in order of place and is
  // written at once; else it waits to be merged with them.
  void found(std::size_t from, std::size_t to, SecretKind kind) {
    if (to <= from || text_.substr(from, to - from) == kRedactedText) return;
    if (!json_found_.empty()) {
      found_.push_back({from, to, kind});
    } else if (from >= flushed_) {
      replace(from, to, kRedactedText);
      tally_.add(kind);
    }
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
        found(start + from + 1, start + (close == std::string_view::npos ? end : close), SecretKind::Assignment);
        return end;
      }
    }
    const auto [first, last] = value_core(line.substr(from, to - from));
    found(start + from + first, start + from + last, SecretKind::Assignment);
    return to;
  }

  // One word of the token rule; answers where the next word starts (a quoted value may run on).
  struct WordShape {
    bool equals = false;
    bool colon = false;
    bool slash = false;
  };

  std::size_t word(std::size_t start, std::string_view line, std::size_t from, std::size_t to, WordShape shape) {
    const std::string_view token = line.substr(from, to - from);
    const NextWord next = std::exchange(line_.next, NextWord::Plain);
    switch (next) {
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
        if (token.starts_with('-') || is_shell_operator(token)) break;
        return secret_word(start, line, from, to);
      case NextWord::UserPassword: {
        // A user that is itself a token goes whole; else only the password after the colon.
        const std::size_t before = found_.size();
        const std::size_t end = plain_word(start, line, from, to, shape);
        if (found_.size() == before) user_password(start + from, token);
        return end;
      }
      case NextWord::AfterKey:
        if (token == "=") {
          line_.next = NextWord::Secret;
          return to;
        }
        if (token.starts_with('=')) return secret_word(start, line, from + 1, to);
        break;
    }
    return plain_word(start, line, from, to, shape);
  }

  std::size_t plain_word(std::size_t start, std::string_view line, std::size_t from, std::size_t to, WordShape shape) {
    const std::string_view token = line.substr(from, to - from);
    if (!shape.equals || !token_rule(start, line, from, to)) {
      if (const auto kind = classify_token(token)) found(start + from, start + to, *kind);
      else if (shape.colon && shape.slash) url_credentials(start + from, token);
    }
    announce(start + from, token, shape.equals, shape.slash);
    return std::max(std::exchange(line_.resumed_at, 0), to);
  }

  // The "key=value" part of the token rule; true when it decided the token. A value that opens
  // a quote runs to the word that closes it.
  bool token_rule(std::size_t start, std::string_view line, std::size_t from, std::size_t to) {
    std::string_view token = line.substr(from, to - from);
    std::size_t offset = from;
    // "--from-literal=password=x": the key that names the secret may follow another key.
    for (std::size_t eq = token.find('='); eq != std::string_view::npos; eq = token.find('=')) {
      const std::string_view before = token.substr(0, eq);
      const std::string_view raw_value = token.substr(eq + 1);
      const std::string_view value = trim_value_wrapping(raw_value);
      if (value.empty()) return false;
      if (value == kRedactedText) return true;
      const std::string_view key = strip_option_dashes(before);
      if (line_.curl && (key == "user" || key == "proxy-user")) {
        user_password(start + offset + eq + 1, raw_value);
        return true;
      }
      std::optional<SecretKind> kind;
      if (names_secret(key)) kind = SecretKind::Assignment;
      else kind = classify_token(value);
      if (kind) {
        std::size_t end = to;
        const std::size_t value_at = offset + eq + 1;
        if (value_at < to && (line[value_at] == '"' || line[value_at] == '\'') &&
            line.substr(value_at + 1, to - value_at - 1).find(line[value_at]) == std::string_view::npos) {
          end = quoted_end(line, value_at, to);
          line_.resumed_at = end;
        }
        found(start + value_at, start + end, *kind);
        return true;
      }
      offset += eq + 1;
      token = token.substr(eq + 1);
    }
    return false;
  }

  static std::string_view strip_option_dashes(std::string_view key) {
    return trim_quotes(key.substr(std::min(key.find_first_not_of('-'), key.size())));
  }

  // The password of "user:password"; a user alone is no secret (curl then asks for it).
  void user_password(std::size_t at, std::string_view value) {
    const auto [first, last] = value_core(value);
    const std::string_view core = value.substr(first, last - first);
    const std::size_t colon = core.find(':');
    if (colon == std::string_view::npos) return;
    found(at + first + colon + 1, at + last, SecretKind::Assignment);
  }

  // "scheme://user:password@host" anywhere in the token: the password goes; a user name goes
  // only when it is itself a credential ("https://TOKEN@host").
  void url_credentials(std::size_t at, std::string_view token) {
    for (std::size_t mark = token.find("://"); mark != std::string_view::npos; mark = token.find("://", mark + 3)) {
      if (mark == 0 || !std::isalpha(static_cast<unsigned char>(token[mark - 1]))) continue;
      const std::size_t authority = mark + 3;
      const std::size_t authority_end = std::min(token.find_first_of("/?#\"'`<>()", authority), token.size());
      const std::string_view host_part = token.substr(authority, authority_end - authority);
      const std::size_t at_sign = host_part.rfind('@');
      if (at_sign == std::string_view::npos) continue;
      const std::string_view user_info = host_part.substr(0, at_sign);
      const std::size_t colon = user_info.find(':');
      if (colon != std::string_view::npos) {
        found(at + authority + colon + 1, at + authority + at_sign, SecretKind::Assignment);
      } else if (const auto kind = url_user_kind(user_info)) {
        found(at + authority, at + authority + at_sign, *kind);
      }
    }
  }

  // What the word tells about the words after it.
  void announce(std::size_t at, std::string_view token, bool equals, bool slash) {
    note_program(slash ? program_name(token) : token);

    if (token.starts_with('-') && !token.starts_with("--")) {
      // Short options that carry a password or "user:password", by the program they belong to.
      if (token.size() == 2) {
        if (line_.sshpass && token == "-p") line_.next = NextWord::Secret;
        if (line_.curl && (token == "-u" || token == "-U")) line_.next = NextWord::UserPassword;
      } else if (token[1] == 'p' && (line_.mysql || line_.sshpass)) {
        found(at + 2, at + value_core(token).second, SecretKind::Assignment);
      } else if ((token[1] == 'u' || token[1] == 'U') && line_.curl) {
        user_password(at + 2, token.substr(2));
      }
    }
    if (line_.curl && (token == "--user" || token == "--proxy-user")) line_.next = NextWord::UserPassword;
    if (line_.next != NextWord::Plain || equals) return;

    std::string_view key = token;
    while (!key.empty() && (is_quote(key.front()) || key.front() == '{' || key.front() == ',')) key.remove_prefix(1);
    if (key.empty()) return;
    if (key.ends_with(':')) {
      // "Authorization: Bearer x" in a header argument or in curl's trace. Other names before
      // a colon inside a line are prose or output more often than settings.
      key.remove_suffix(1);
      key = trim_quotes(key);
      std::array<char, 32> buffer{};
      if (!key.empty() && (key.back() == 'n' || key.back() == 'N') &&
          lower_ascii_end(key, buffer).ends_with("authorization"))
        line_.next = NextWord::AuthValue;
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
    if (!names_secret(strip_option_dashes(key))) return;
    // "--password x", "-token x"; a bare name waits for "=": "aws_secret_access_key = x".
    line_.next = key.starts_with('-') ? NextWord::OptionSecret : NextWord::AfterKey;
  }

  // curl, sshpass and the MySQL and MariaDB clients read a password from options of their own.
  void note_program(std::string_view program) {
    const char first = program.empty() ? '\0' : static_cast<char>(program.front() | 0x20);
    // Only words as long as one of the names (or longer, for the clients' many programs) can be one.
    if (!(first == 'c' && program.size() == 4) && !(first == 's' && program.size() == 7) &&
        !(first == 'm' && program.size() >= 5))
      return;
    std::array<char, 32> buffer{};
    const std::string_view lower = lower_ascii(program, buffer);
    if (lower == "curl") line_.curl = true;
    else if (lower == "sshpass") line_.sshpass = true;
    else if (lower.starts_with("mysql") || lower.starts_with("mariadb")) line_.mysql = true;
  }

  // String members of JSON written on one line whose key names a secret:
  // {"user": "bob", "password": "x"} keeps its form with the value replaced.
  void json_members(std::size_t start, std::string_view line) {
    std::size_t pos = line.find('"');
    while (pos != std::string_view::npos) {
      const std::size_t key_end = string_end(line, pos);
      if (key_end == std::string_view::npos) return;
      std::size_t next = key_end + 1;
      while (next < line.size() && (line[next] == ' ' || line[next] == '\t')) ++next;
      if (next < line.size() && line[next] == ':') {
        ++next;
        while (next < line.size() && (line[next] == ' ' || line[next] == '\t')) ++next;
        if (next < line.size() && line[next] == '"') {
          const std::size_t value_end = string_end(line, next);
          if (value_end == std::string_view::npos) return;
          if (names_secret(line.substr(pos + 1, key_end - pos - 1)))
            json_found_.push_back({start + next + 1, start + value_end, SecretKind::Assignment});
          pos = line.find('"', value_end + 1);
          continue;
        }
      }
      pos = line.find('"', key_end + 1);
    }
  }

  // The closing quote of the string that opens at `open`, past escaped characters.
  static std::size_t string_end(std::string_view line, std::size_t open) {
    for (std::size_t pos = open + 1; pos < line.size(); ++pos) {
      if (line[pos] == '\\') ++pos;
      else if (line[pos] == '"') return pos;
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

  // What the words of the current line have said so far.
  struct LineState {
    NextWord next = NextWord::Plain;
    bool curl = false;
    bool sshpass = false;
    bool mysql = false;
    std::size_t resumed_at = 0;
  };

  std::string_view text_;
  std::string out_;
  // Everything of `text_` before this offset has been written to `out_` or replaced.
  std::size_t flushed_ = 0;
  RedactionTally tally_;
  bool inside_private_key_ = false;
  KubeSecretValues kube_;
  LineState line_;
  std::vector<Found> found_;
  std::vector<Found> json_found_;
};

}  // namespace

Redaction redact_text(std::string_view text) { return Redactor(text).run(); }

}  // namespace tessak
