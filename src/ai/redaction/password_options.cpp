#include "ai/redaction/password_options.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

namespace tessak {
namespace {

constexpr char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }


static_assert(kProgramNames.size() <= 32);

constexpr std::size_t kLongestWord = 24;
constexpr std::size_t kShortestName =
    std::min_element(kProgramNames.begin(), kProgramNames.end(), [](const ProgramName& a, const ProgramName& b) {
      return a.name.size() < b.name.size();
    })->name.size();

// For each first letter (either case), the entries of the table that begin with it: most words
// begin with a letter that no program name begins with and are settled by one look-up.
constexpr std::array<std::uint32_t, 256> kNamesByFirstByte = [] {
  std::array<std::uint32_t, 256> by_first{};
  for (std::size_t i = 0; i < kProgramNames.size(); ++i) {
    const char first = kProgramNames[i].name.front();
    by_first[static_cast<unsigned char>(first)] |= std::uint32_t{1} << i;
    by_first[static_cast<unsigned char>(first - 'a' + 'A')] |= std::uint32_t{1} << i;
  }
  return by_first;
}();

// For each word length, the entries of the table that a word of that length can be.
constexpr std::array<std::uint32_t, kLongestWord + 1> kNamesByLength = [] {
  std::array<std::uint32_t, kLongestWord + 1> by_length{};
  for (std::size_t i = 0; i < kProgramNames.size(); ++i) {
    const std::size_t size = kProgramNames[i].name.size();
    for (std::size_t length = size; length <= (kProgramNames[i].family ? kLongestWord : size); ++length)
      by_length[length] |= std::uint32_t{1} << i;
  }
  return by_length;
}();

struct OptionRule {
  PasswordProgram program;
  std::string_view letters;  // the options that carry the password
  PasswordForm form;
  bool separate;  // "-p SECRET"
  bool attached;  // "-pSECRET"
  // Options taking no value that may come first in the same word, as in curl's "-sSu".
  std::string_view flags_before = {};
};

constexpr std::array kOptionRules = {
    OptionRule{PasswordProgram::Curl, "uU", PasswordForm::UserColonPassword, true, true,
               "012346#:aBfgGiIjJklLMnNOpqRsSvVZ"},
    OptionRule{PasswordProgram::Mysql, "p", PasswordForm::Password, false, true},
    OptionRule{PasswordProgram::Sshpass, "p", PasswordForm::Password, true, true},
    OptionRule{PasswordProgram::RedisCli, "a", PasswordForm::Password, true, false},
    OptionRule{PasswordProgram::Sqlcmd, "P", PasswordForm::Password, true, true},
    OptionRule{PasswordProgram::Ldap, "w", PasswordForm::Password, true, true},
    OptionRule{PasswordProgram::Ldappasswd, "was", PasswordForm::Password, true, true},
    OptionRule{PasswordProgram::Samba, "U", PasswordForm::UserPercentPassword, true, true},
    OptionRule{PasswordProgram::DockerLogin, "p", PasswordForm::Password, true, true},
    // Its options are words of their own: "-kfile" is another option.
    OptionRule{PasswordProgram::Openssl, "kK", PasswordForm::Password, true, false},
};

}  // namespace

PasswordProgram password_program(std::string_view word) {
  if (word.size() < kShortestName || word.size() > kLongestWord) return PasswordProgram::None;
  for (std::uint32_t candidates =
           kNamesByFirstByte[static_cast<unsigned char>(word.front())] & kNamesByLength[word.size()];
       candidates != 0; candidates &= candidates - 1) {
    const ProgramName& entry = kProgramNames[static_cast<std::size_t>(std::countr_zero(candidates))];
    if (std::equal(entry.name.begin(), entry.name.end(), word.begin(),
                   [](char name, char c) { return name == lower_ascii(c); }))
      return entry.program;
  }
  return PasswordProgram::None;
}

std::optional<ShortPasswordOption> short_password_option(PasswordProgram program, std::string_view word) {
  if (word.size() < 2 || word[0] != '-' || word[1] == '-') return std::nullopt;
  const auto* rule = std::find_if(kOptionRules.begin(), kOptionRules.end(),
                                  [&](const OptionRule& r) { return r.program == program; });
  if (rule == kOptionRules.end()) return std::nullopt;
  std::size_t at = 1;
  while (at < word.size() && rule->flags_before.find(word[at]) != std::string_view::npos) ++at;
  if (at == word.size() || rule->letters.find(word[at]) == std::string_view::npos) return std::nullopt;
  const std::size_t value_at = at + 1;
  if (value_at == word.size() ? !rule->separate : !rule->attached) return std::nullopt;
  return ShortPasswordOption{rule->form, value_at};
}

bool HtpasswdArguments::is_password(std::string_view word) {
  if (std::exchange(value_next_, false)) return false;
  if (!options_done_ && word.size() > 1 && word.front() == '-') {
    for (std::size_t i = 1; i < word.size(); ++i) {
      const char c = word[i];
      if (c == 'b') batch_ = true;
      if (c == 'n') no_file_ = true;
      // The bcrypt cost and the SHA rounds take a value, attached or as the next word.
      if (c == 'C' || c == 'r') {
        value_next_ = i + 1 == word.size();
        break;
      }
    }
    return false;
  }
  options_done_ = true;
  ++arguments_;
  return batch_ && arguments_ == (no_file_ ? 2 : 3);
}

}  // namespace tessak
