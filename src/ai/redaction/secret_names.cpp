#include "ai/redaction/secret_names.hpp"

#include <bit>
#include <optional>
#include <string>

#include "common/unicode_case.hpp"

namespace tessak {
namespace {

constexpr std::size_t kMaxKeyBytes = 40;
// Lower-casing shrinks UTF-8 text at most threefold (the three-byte Kelvin sign becomes "k"),
// so a longer key cannot become a secret name and need not be lower-cased at all.
constexpr std::size_t kMaxKeyBytesBeforeLowering = 3 * kMaxKeyBytes;

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A key lower-cased for comparison with the secret names, kept on the stack: keys are looked at
// for nearly every token, and most never come close to a secret name.
class LoweredKey {
 public:
  static std::optional<LoweredKey> of(std::string_view key) {
    if (key.empty() || key.size() > kMaxKeyBytesBeforeLowering) return std::nullopt;
    LoweredKey out;
    if (is_ascii(key)) {
      if (key.size() > kMaxKeyBytes) return std::nullopt;
      std::transform(key.begin(), key.end(), out.bytes_.begin(), secret_name_detail::lower_ascii);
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

bool is_ascii_letter_or_digit(char c) {
  const char lower = secret_name_detail::lower_ascii(c);
  return (lower >= 'a' && lower <= 'z') || (c >= '0' && c <= '9');
}

// Where a word of the key starts at `at`: after a separator, or at a capital after a small
// letter ("smtpPass"). Only an ASCII key keeps its offsets when lower-cased.
bool starts_word(std::string_view raw, std::string_view lowered, std::size_t at) {
  if (!is_ascii_letter_or_digit(lowered[at - 1])) return true;
  if (raw.size() != lowered.size()) return false;
  return raw[at] >= 'A' && raw[at] <= 'Z' && raw[at - 1] >= 'a' && raw[at - 1] <= 'z';
}

static_assert(kSecretNames.size() <= 32);

// For each last byte, the names that end with it: a key is held only against those.
constexpr std::array<std::uint32_t, 128> kNamesByLastByte = [] {
  std::array<std::uint32_t, 128> by_last{};
  for (std::size_t i = 0; i < kSecretNames.size(); ++i)
    by_last[static_cast<unsigned char>(kSecretNames[i].name.back())] |= std::uint32_t{1} << i;
  return by_last;
}();

// The word before a final "key" that makes the key hold a secret rather than name a column,
// an object or a cache entry ("ENCRYPTION_KEY", "RAILS_MASTER_KEY", "APP_KEY", "signingKey";
// not "PRIMARY_KEY", "SORT_KEY").
constexpr std::array<std::string_view, 12> kSecretKeyQualifiers = {
    "encryption", "encrypt", "master", "app", "signing", "hmac", "cipher", "aes", "auth", "jwt", "license",
    "subscription",
};

bool is_key_separator(char c) { return c == '_' || c == '-' || c == '.'; }

bool ends_with_qualified_key(std::string_view raw, std::string_view lowered) {
  if (!lowered.ends_with("key") || lowered.size() < 6) return false;
  std::size_t word_end = lowered.size() - 3;
  if (is_key_separator(lowered[word_end - 1])) --word_end;
  else if (!starts_word(raw, lowered, word_end)) return false;
  const std::string_view before = lowered.substr(0, word_end);
  return std::any_of(kSecretKeyQualifiers.begin(), kSecretKeyQualifiers.end(), [&](std::string_view q) {
    if (!before.ends_with(q)) return false;
    const std::size_t at = before.size() - q.size();
    return at == 0 || starts_word(raw, lowered, at);
  });
}

// A key that names where a secret is kept, not the secret: Helm's "existingSecret",
// "auth.existing-secret".
bool names_existing_secret(std::string_view lowered) {
  if (!lowered.ends_with("secret")) return false;
  std::string_view before = lowered.substr(0, lowered.size() - 6);
  if (!before.empty() && is_key_separator(before.back())) before.remove_suffix(1);
  return before.ends_with("existing");
}

// Where a key too long to be a secret name as a whole ("//npm.example.com/api/v4/:_authToken")
// ends with its last part, that part. Only the key's end is looked at: a longer last part can be
// no secret name either.
std::string_view last_key_part(std::string_view key) {
  if (key.size() <= kMaxKeyBytes) return key;
  constexpr std::size_t kLooked = kMaxKeyBytesBeforeLowering + 1;
  const std::string_view end = key.size() > kLooked ? key.substr(key.size() - kLooked) : key;
  const std::size_t mark = end.find_last_of(":/");
  return mark == std::string_view::npos ? key : end.substr(mark + 1);
}

bool ends_with_secret_name(std::string_view raw, std::string_view lowered) {
  const auto last = static_cast<unsigned char>(lowered.back());
  if (last >= kNamesByLastByte.size()) return false;
  for (std::uint32_t candidates = kNamesByLastByte[last]; candidates != 0; candidates &= candidates - 1) {
    const SecretName& n = kSecretNames[static_cast<std::size_t>(std::countr_zero(candidates))];
    if (!lowered.ends_with(n.name)) continue;
    const std::size_t at = lowered.size() - n.name.size();
    if (!n.whole_word || at == 0 || starts_word(raw, lowered, at)) return true;
  }
  return false;
}

}  // namespace

bool is_secret_name(std::string_view key) {
  if (!may_name_secret(key)) return false;
  const auto lowered = LoweredKey::of(key);
  return lowered && std::any_of(kSecretNames.begin(), kSecretNames.end(),
                                [&](const SecretName& n) { return n.names_line && n.name == lowered->view(); });
}

bool names_secret(std::string_view key) {
  if (!may_name_secret(key)) return false;
  key = last_key_part(key);
  const auto lowered = LoweredKey::of(key);
  if (!lowered) return false;
  const std::string_view name = lowered->view();
  if (name.starts_with("no-") || name.starts_with("no_")) return false;
  if (ends_with_secret_name(key, name)) return name.back() != 't' || !names_existing_secret(name);
  return name.back() == 'y' && ends_with_qualified_key(key, name);
}

bool is_ambiguous_alone(std::string_view key) {
  if (!may_name_secret(key)) return false;
  const auto lowered = LoweredKey::of(key);
  return lowered && std::any_of(kSecretNames.begin(), kSecretNames.end(), [&](const SecretName& n) {
           return n.whole_word && n.name == lowered->view();
         });
}

bool is_password_program(std::string_view key) {
  // The shadow suite's four, Apache's and Kerberos's: each prints its errors and results as
  // "NAME: message".
  static constexpr std::array<std::string_view, 6> kPrograms = {"passwd",   "gpasswd", "chpasswd",
                                                                "chgpasswd", "htpasswd", "kpasswd"};
  return std::find(kPrograms.begin(), kPrograms.end(), key) != kPrograms.end();
}

bool is_working_directory_variable(std::string_view key, std::string_view value) {
  return (key == "PWD" || key == "OLDPWD") && (value.starts_with('/') || value.starts_with('~'));
}

}  // namespace tessak
