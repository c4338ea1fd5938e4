#include "ai/redaction/redact_text.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "ai/redaction/classify_token.hpp"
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

bool ends_with_secret_name(std::string_view key) {
  return std::any_of(kSecretNames.begin(), kSecretNames.end(), [&](std::string_view n) { return key.ends_with(n); });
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

bool is_ascii_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

constexpr std::string_view kValueWrapping = "\"'(),;`";

std::string_view trim_value_wrapping(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kValueWrapping);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kValueWrapping) - first + 1);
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
      const auto key = LoweredKey::of(assignment_key(line.substr(0, at)));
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

  void tokens(std::size_t start, std::string_view line) {
    std::size_t pos = 0;
    while (pos < line.size()) {
      while (pos < line.size() && is_ascii_white_space(line[pos])) ++pos;
      const std::size_t token_start = pos;
      while (pos < line.size() && !is_ascii_white_space(line[pos])) ++pos;
      if (pos > token_start) token(start + token_start, line.substr(token_start, pos - token_start));
    }
  }

  void token(std::size_t start, std::string_view token) {
    const std::size_t eq = token.find('=');
    if (eq != std::string_view::npos) {
      const std::string_view before = token.substr(0, eq);
      const std::string_view value = trim_value_wrapping(token.substr(eq + 1));
      if (!value.empty()) {
        if (value == kRedactedText) return;
        const std::string_view key = before.substr(std::min(before.find_first_not_of('-'), before.size()));
        const auto lower = LoweredKey::of(trim_quotes(key));
        std::optional<SecretKind> kind;
        if (lower && ends_with_secret_name(lower->view())) kind = SecretKind::Assignment;
        else kind = classify_token(value);
        if (kind) {
          replace(start + eq + 1, start + token.size(), kRedactedText);
          tally_.add(*kind);
          return;
        }
      }
    }
    if (const auto kind = classify_token(token)) {
      replace(start, start + token.size(), kRedactedText);
      tally_.add(*kind);
    }
  }

  std::string_view text_;
  std::string out_;
  // Everything of `text_` before this offset has been written to `out_` or replaced.
  std::size_t flushed_ = 0;
  RedactionTally tally_;
  bool inside_private_key_ = false;
};

}  // namespace

Redaction redact_text(std::string_view text) { return Redactor(text).run(); }

}  // namespace tessak
