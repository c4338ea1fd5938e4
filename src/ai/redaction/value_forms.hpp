#pragma once

#include <string_view>

namespace tessak {

// The quotes a shell and the formats the redactor reads put around a value.
inline bool is_quote(char c) { return c == '"' || c == '\''; }

// A value that points to a secret without holding it: a variable ("${DB_PASSWORD}",
// "$DB_PASSWORD"), a template ("{{ .Values.password }}"), a placeholder ("<password>") or
// kubectl's description of a variable taken from a Secret ("<set to the key 'password' in
// secret 'db-creds'>").
bool points_to_secret(std::string_view value);

// The same, settled by the first byte for most values.
inline bool is_secret_reference(std::string_view value) {
  if (value.empty()) return false;
  const char c = value.front();
  return (c == '$' || c == '{' || c == '<' || c == '"' || c == '\'') && points_to_secret(value);
}

// A value that reads as a sentence of a program's message ("all authentication tokens updated
// successfully."): three or more words, each of letters (or a number), as a setting's value
// never is unless quoted, with a closing stop or a word that messages are made of ("updated",
// "error", "is"), which a passphrase of plain words has not.
bool reads_as_sentence(std::string_view value);

// A word that carries a sentence on after the name of an option it mentions ("via" in "Using
// --password via the CLI", "flag", "or", "is"): a lower-case preposition, conjunction, article or
// common verb, or a word for an option. A value that an option is given is hardly ever one.
bool continues_sentence(std::string_view word);

// A word that only starts a sentence, never a command: a capitalised word ("Using", "Note,")
// or a shout ("WARNING!"). Commands are lower-case, or a path, a variable or a prompt.
bool starts_sentence(std::string_view word);

}  // namespace tessak
