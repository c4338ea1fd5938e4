/*
 * Recognises programs and command-line forms that put a password on a command line or feed it
 * through standard input. A program is picked from a word through compile-time bitmask tables, and
 * option rules, a subcommand walker and two state machines then judge the words that follow it.
 * The state machines keep their state between calls and never reset it, so each one must be fed
 * the words of a single command in order.
 */
#include "ai/redaction/password_options.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

namespace tessak {
namespace {

constexpr char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }


// Each table entry owns one bit of the 32-bit masks below.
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
    OptionRule{PasswordProgram::AzLogin, "p", PasswordForm::Password, true, false},
};

struct SubcommandRule {
  PasswordProgram program;
  std::array<std::string_view, 3> path;  // the subcommand's words; empty ones unused
  std::uint8_t password_at;              // the password's place among the arguments after it
};

constexpr std::array kSubcommandRules = {
    SubcommandRule{PasswordProgram::Rabbitmqctl, {"add_user"}, 1},
    SubcommandRule{PasswordProgram::Rabbitmqctl, {"change_password"}, 1},
    SubcommandRule{PasswordProgram::Rabbitmqctl, {"authenticate_user"}, 1},
    SubcommandRule{PasswordProgram::Mc, {"alias", "set"}, 3},
    SubcommandRule{PasswordProgram::Mc, {"config", "host", "add"}, 3},
};

std::size_t path_size(const SubcommandRule& rule) {
  return static_cast<std::size_t>(
      std::find(rule.path.begin(), rule.path.end(), std::string_view{}) - rule.path.begin());
}

bool is_shell_operator_word(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return c == '|' || c == '&' || c == ';' || c == '<' || c == '>' || c == '(' || c == ')';
  });
}

std::string_view last_path_part(std::string_view word) {
  const std::size_t slash = word.rfind('/');
  return slash == std::string_view::npos ? word : word.substr(slash + 1);
}

// A word of short options ("-rs") that holds the letter.
bool has_short_option(std::string_view word, char letter) {
  return word.size() >= 2 && word[0] == '-' && word[1] != '-' && word.find(letter) != std::string_view::npos;
}

bool is_stdin_password_option(std::string_view word) {
  return word == "--password-stdin" || word == "--passwd-stdin" || word == "--pass-stdin" ||
         word == "--with-token";
}

}  // namespace

PasswordProgram password_program(std::string_view word) {
  if (word.size() < kShortestName || word.size() > kLongestWord) return PasswordProgram::None;
  // Intersects the entries for the word's first byte and its length, then tries each set bit from
  // the lowest, clearing it with candidates & (candidates - 1). The first entry in table order
  // whose name equals the word's beginning, with the word's ASCII capitals lowered, wins.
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
  // Only the program's first rule is used; each program has a single rule in the table, and
  // programs without one get none. Long options never match.
  const auto* rule = std::find_if(kOptionRules.begin(), kOptionRules.end(),
                                  [&](const OptionRule& r) { return r.program == program; });
  if (rule == kOptionRules.end()) return std::nullopt;
  // Skips flags that take no value: curl's "-sSuuser:pw" reaches 'u' at index 3 and answers a
  // value at index 4.
  std::size_t at = 1;
  while (at < word.size() && rule->flags_before.find(word[at]) != std::string_view::npos) ++at;
  if (at == word.size() || rule->letters.find(word[at]) == std::string_view::npos) return std::nullopt;
  const std::size_t value_at = at + 1;
  // A letter that ends the word puts the password in the next word, which only separate rules
  // allow; otherwise the password is attached. So mysql's bare "-p" and redis-cli's "-asecret"
  // both answer none.
  if (value_at == word.size() ? !rule->separate : !rule->attached) return std::nullopt;
  return ShortPasswordOption{rule->form, value_at};
}

bool SubcommandArguments::is_password(PasswordProgram program, std::string_view word) {
  // Nothing is a password once done, nor the word right after an option that takes a value;
  // std::exchange clears that skip as it is used. Option words are skipped everywhere and never
  // count as arguments.
  if (done_ || std::exchange(value_next_, false)) return false;
  if (word.starts_with('-')) {
    // The options that take a value of their own: "rabbitmqctl -n rabbit@host add_user …".
    value_next_ = word == "-n" || word == "--node" || word == "-t" || word == "--timeout" || word == "-C" ||
                  word == "--config-dir";
    return false;
  }
  // rule_ holds the chosen rule's index plus one, so zero means no subcommand has been seen. The
  // first plain word either selects this program's first rule whose path starts with it, or ends
  // the search.
  if (rule_ == 0) {
    for (std::size_t i = 0; i < kSubcommandRules.size(); ++i) {
      if (kSubcommandRules[i].program == program && kSubcommandRules[i].path[0] == word) {
        rule_ = static_cast<std::uint8_t>(i + 1);
        path_at_ = 1;
        return false;
      }
    }
    done_ = true;  // another subcommand
    return false;
  }
  const SubcommandRule& rule = kSubcommandRules[rule_ - 1];
  if (path_at_ < path_size(rule)) {
    if (rule.path[path_at_] == word) {
      ++path_at_;
      return false;
    }
    // "mc alias list", "mc config host remove": try the rules that share the first word.
    for (std::size_t i = rule_; i < kSubcommandRules.size(); ++i) {
      const SubcommandRule& other = kSubcommandRules[i];
      if (other.program == program && other.path[0] == rule.path[0] && path_at_ < path_size(other) &&
          other.path[path_at_] == word) {
        rule_ = static_cast<std::uint8_t>(i + 1);
        ++path_at_;
        return false;
      }
    }
    done_ = true;
    return false;
  }
  // password_at counts the plain words after the path from zero. In "rabbitmqctl add_user USER
  // PASS", PASS is 1; in "mc alias set ALIAS URL KEY SECRET", SECRET is 3. Only one word is ever
  // answered.
  if (arguments_++ != rule.password_at) return false;
  done_ = true;
  return true;
}

// Splits on blanks and tabs and hands each word to take until one settles the command; settled_
// persists, so later calls read nothing.
void StdinPasswordCommand::read(std::string_view text) {
  std::size_t pos = 0;
  while (!settled_ && pos < text.size()) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    const std::size_t end = std::min(text.find_first_of(" \t", pos), text.size());
    if (end == pos) break;
    settled_ = !take(text.substr(pos, end - pos));
    pos = end;
  }
}

bool StdinPasswordCommand::take(std::string_view word) {
  // A shell operator ends the command and settles it with whatever form has been found, possibly
  // none.
  if (is_shell_operator_word(word)) return false;
  if (program_.empty()) {
    if (word.starts_with('-')) {
      // sudo's own options come before the command it runs.
      if (sudo_ && (has_short_option(word, 'S') || word == "--stdin")) form_ = PasswordForm::Password;
      return !form_;
    }
    if (word.find('=') != std::string_view::npos) return true;  // VAR=value before the program
    const std::string_view name = last_path_part(word);
    if (name == "sudo") {
      sudo_ = true;
      return true;
    }
    // The program is the last path part of its word, so "/usr/sbin/chpasswd" gives "chpasswd".
    // Both chpasswd and base64 settle the form at once.
    program_ = name;
    if (program_ == "chpasswd") form_ = PasswordForm::UserColonPassword;
    if (program_ == "base64") form_ = PasswordForm::Password;
    return !form_;
  }
  // After the program only these options set the form; "docker login -u me --password-stdin"
  // settles as Password.
  if (is_stdin_password_option(word) || (program_ == "passwd" && word == "--stdin") ||
      (program_ == "read" && has_short_option(word, 's')))
    form_ = PasswordForm::Password;
  return !form_;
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
        // The value is either attached, as in "-C10", or the next word, as in "-C"; scanning of
        // this word stops either way.
        value_next_ = i + 1 == word.size();
        break;
      }
    }
    return false;
  }
  options_done_ = true;
  ++arguments_;
  // With -b the password is the third plain word when a file is named (FILE USER PASS) and the
  // second with -n (USER PASS); without -b no word is.
  return batch_ && arguments_ == (no_file_ ? 2 : 3);
}

}  // namespace tessak
