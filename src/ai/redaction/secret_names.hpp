#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace tessak {

// A name that a key holding a secret is given. Keys are lower-cased before they are compared.
struct SecretName {
  std::string_view name;
  // A line "NAME=…" or "NAME: …" with exactly this name assigns it all the rest of the line, as
  // in a configuration file. Other names count where a key ends with them: the value ends with
  // its word ("DB_PASS=x ./run", "SSHPASS=x sshpass -e ssh h").
  bool names_line = false;
  // Counts at the end of a longer key only where a word of the key starts with it
  // ("db_pass", "smtpPass"), not inside a word ("bypass", "compass").
  bool whole_word = false;
};

inline constexpr std::array kSecretNames = {
    SecretName{"password", true},      SecretName{"passwd", true},        SecretName{"pwd", true},
    SecretName{"secret", true},        SecretName{"token", true},         SecretName{"api_key", true},
    SecretName{"apikey", true},        SecretName{"api-key", true},       SecretName{"access_key", true},
    SecretName{"secret_key", true},    SecretName{"access_token", true},  SecretName{"refresh_token", true},
    SecretName{"client_secret", true}, SecretName{"private_key", true},   SecretName{"authorization", true},
    // A passphrase is a password of several words: "passphrase: …", "GPG_PASSPHRASE=…",
    // "--passphrase …".
    SecretName{"passphrase", true},
    // Rails' "secret_key_base" ends in none of the names above.
    SecretName{"secret_key_base"},
    SecretName{"pass", false, true},   SecretName{"sshpass"},             SecretName{"cookie"},
    // The same names as JSON and cloud consoles write them, in one word: "SecretAccessKey",
    // "privateKey", Azure's "AccountKey" and "SharedAccessKey".
    SecretName{"accesskey"},           SecretName{"secretkey"},           SecretName{"privatekey"},
    SecretName{"accountkey"},
};

namespace secret_name_detail {

constexpr char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// For each possible last byte of a key, the set of ASCII bytes that may come before it for the
// key to end like a name, either letter in either case.
using EndingSet = std::array<std::uint64_t, 2>;
constexpr std::array<EndingSet, 256> kEndings = [] {
  std::array<EndingSet, 256> endings{};
  for (const SecretName& n : kSecretNames) {
    for (const char last : {n.name.back(), upper_ascii(n.name.back())}) {
      for (const char before : {n.name[n.name.size() - 2], upper_ascii(n.name[n.name.size() - 2])}) {
        const auto b = static_cast<std::uint8_t>(before);
        endings[static_cast<std::uint8_t>(last)][b / 64] |= std::uint64_t{1} << (b % 64);
      }
    }
  }
  return endings;
}();

constexpr bool is_lower_printable_ascii(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return c >= ' ' && c < 127 && lower_ascii(c) == c; });
}

}  // namespace secret_name_detail

inline constexpr std::size_t kShortestSecretName =
    std::min_element(kSecretNames.begin(), kSecretNames.end(), [](const SecretName& a, const SecretName& b) {
      return a.name.size() < b.name.size();
    })->name.size();

// False when a key whose last two bytes these are can neither be nor end with a secret name
// once lower-cased: most words are settled by their last two bytes, before any lower-casing.
// Only an ASCII capital lower-cases to one of the names' last letters (see the checks below),
// so the bytes need no more than ASCII lower-casing here.
constexpr bool ends_like_secret_name(char second_last, char last) {
  const auto b = static_cast<std::uint8_t>(second_last);
  return b < 128 && ((secret_name_detail::kEndings[static_cast<std::uint8_t>(last)][b / 64] >> (b % 64)) & 1);
}

// A name added to the list is always let through by the filter above: these fail to compile
// otherwise.
static_assert(std::all_of(kSecretNames.begin(), kSecretNames.end(), [](const SecretName& n) {
  return n.name.size() >= 2 && secret_name_detail::is_lower_printable_ascii(n.name) &&
         ends_like_secret_name(n.name[n.name.size() - 2], n.name.back());
}));
// Besides ASCII capitals, only the Kelvin sign lower-cases to an ASCII letter ("k"; the dotted
// capital I becomes "i" and a combining dot, which ends no name). A key spelling the last two
// letters of a name with it would slip past the filter.
static_assert(std::none_of(kSecretNames.begin(), kSecretNames.end(), [](const SecretName& n) {
  return n.name.ends_with('k') || n.name[n.name.size() - 2] == 'k';
}));

// False when the key can neither be nor end with a secret name.
constexpr bool may_name_secret(std::string_view key) {
  return key.size() >= kShortestSecretName && ends_like_secret_name(key[key.size() - 2], key.back());
}

// Whether the key, lower-cased, is exactly one of the secret names that name a whole line.
bool is_secret_name(std::string_view key);

// Whether the key names a secret as an option, variable or member name does: it is, or ends
// with, a secret name ("db_password", "--client-secret", "X-Auth-Token") or a key of a kind
// that holds a secret ("ENCRYPTION_KEY", "RAILS_MASTER_KEY"), and is neither the negation of
// one ("--no-password") nor the name of a stored secret ("existingSecret").
bool names_secret(std::string_view key);

// Whether the key is, as a whole, a name that is a secret's only as part of a longer key: "PASS"
// is a test's result and "-pass 1" an encoder's pass, where "DB_PASS" holds a password.
bool is_ambiguous_alone(std::string_view key);

// The programs that set passwords print their messages after their own name and a colon
// ("passwd: password updated successfully", "gpasswd: …", "chpasswd: …"). Only their own
// names, as they print them: any other key before a colon, "dbpasswd" too, is a setting's.
bool is_password_program(std::string_view key);

// The shell's own variables that hold the working directory, as `env` prints them: they end
// with a secret name and hold a path.
bool is_working_directory_variable(std::string_view key, std::string_view value);

}  // namespace tessak
