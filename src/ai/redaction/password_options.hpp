#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tessak {

// Programs that read a password from an option of their own, which no secret name announces.
enum class PasswordProgram : std::uint8_t {
  None,
  Curl,         // -u user:password
  Mysql,        // -pPASSWORD (a lone -p prompts), also the MariaDB clients and tools
  Sshpass,      // -p PASSWORD
  RedisCli,     // -a PASSWORD
  Sqlcmd,       // -P PASSWORD
  Ldap,         // -w PASSWORD of the OpenLDAP tools
  Ldappasswd,   // -w, and the old and new passwords -a and -s
  Samba,        // -U user%password
  Docker,       // until its "login" subcommand
  DockerLogin,  // -p PASSWORD
  Openssl,      // pass:PASSWORD, -k PASSWORD, -K KEY
  Htpasswd,     // the password among the arguments in batch mode (-b)
  Az,           // until its "login" subcommand
  AzLogin,      // -p PASSWORD (a service principal's secret)
  Rabbitmqctl,  // add_user USER PASSWORD, change_password USER PASSWORD
  Mc,           // alias set NAME URL ACCESS_KEY SECRET_KEY
};

struct ProgramName {
  std::string_view name;
  PasswordProgram program;
  // The name begins a family of programs: "mysqldump", "mariadb-admin", "ldapsearch".
  bool family = false;
};

// A family comes after the longer names it holds.
inline constexpr std::array kProgramNames = {
    ProgramName{"curl", PasswordProgram::Curl},
    ProgramName{"sshpass", PasswordProgram::Sshpass},
    ProgramName{"mysql", PasswordProgram::Mysql, true},
    ProgramName{"mariadb", PasswordProgram::Mysql, true},
    ProgramName{"redis-cli", PasswordProgram::RedisCli},
    ProgramName{"sqlcmd", PasswordProgram::Sqlcmd},
    ProgramName{"ldappasswd", PasswordProgram::Ldappasswd},
    ProgramName{"ldap", PasswordProgram::Ldap, true},
    ProgramName{"smbclient", PasswordProgram::Samba},
    ProgramName{"rpcclient", PasswordProgram::Samba},
    ProgramName{"smbcacls", PasswordProgram::Samba},
    ProgramName{"smbget", PasswordProgram::Samba},
    ProgramName{"net", PasswordProgram::Samba},
    ProgramName{"docker", PasswordProgram::Docker},
    ProgramName{"podman", PasswordProgram::Docker},
    ProgramName{"nerdctl", PasswordProgram::Docker},
    ProgramName{"openssl", PasswordProgram::Openssl},
    ProgramName{"htpasswd", PasswordProgram::Htpasswd},
    ProgramName{"az", PasswordProgram::Az},
    ProgramName{"rabbitmqctl", PasswordProgram::Rabbitmqctl},
    ProgramName{"mc", PasswordProgram::Mc},
};

// The program that a command word runs (its last path part; ASCII capitals allowed), when it
// is one of the above.
PasswordProgram password_program(std::string_view word);

// How an option's value holds the password.
enum class PasswordForm : std::uint8_t {
  Password,
  UserColonPassword,    // the part after the first ":"; a user alone is no secret
  UserPercentPassword,  // the part after the first "%"
};

struct ShortPasswordOption {
  PasswordForm form;
  // Where the value starts in the word; the word's size when the value is the next word.
  std::size_t value_at;
};

// The short option at the start of `word` that carries a password for `program` ("-p",
// "-pSECRET", and for curl also after options that take no value: "-sSu"), if it is one.
std::optional<ShortPasswordOption> short_password_option(PasswordProgram program, std::string_view word);

// htpasswd takes the password on its command line in batch mode (-b): after the file and the
// user, or after the user alone when it writes to standard output (-n). Options come first.
class HtpasswdArguments {
 public:
  // Takes the next word after the program; true when it is the password.
  bool is_password(std::string_view word);

 private:
  bool batch_ = false;
  bool no_file_ = false;
  bool value_next_ = false;
  bool options_done_ = false;
  int arguments_ = 0;
};

// Programs whose subcommands take the password as an argument at a fixed place:
// "rabbitmqctl add_user bob PW", "mc alias set s3 https://s3.example AK SK".
class SubcommandArguments {
 public:
  // Takes the next word after the program; true when it is the password.
  bool is_password(PasswordProgram program, std::string_view word);

 private:
  std::uint8_t rule_ = 0;  // one past the index of the subcommand matched so far; 0 for none
  std::uint8_t path_at_ = 0;
  std::uint8_t arguments_ = 0;
  bool done_ = false;
  bool value_next_ = false;
};

// The form in which a command (its words up to the next shell operator) reads a password on
// its standard input, when it does: "sudo -S", "chpasswd" ("user:password" lines), "passwd
// --stdin", "read -s", an option such as "--password-stdin", gh's "--with-token", and base64,
// through which values are made for a Secret. What is piped or fed to it is the secret.
//
// The command is read in pieces as they come, each word once: a line that feeds many
// here-strings to one command asks after every one of them.
class StdinPasswordCommand {
 public:
  // Reads the next piece of the command's text, which starts at a word's start.
  void read(std::string_view text);
  // The form, once a word read so far has shown it.
  std::optional<PasswordForm> form() const { return form_; }

 private:
  // Takes one word; false once the command is settled (a form found, or its end reached).
  bool take(std::string_view word);

  std::string_view program_;
  bool sudo_ = false;
  bool settled_ = false;
  std::optional<PasswordForm> form_;
};

inline std::optional<PasswordForm> stdin_password_form(std::string_view command) {
  StdinPasswordCommand reader;
  reader.read(command);
  return reader.form();
}

}  // namespace tessak
