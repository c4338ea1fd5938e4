#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace tessak {

enum class CommandMode { Sync, Async };

enum class ArgKind {
  Text,
  OptionalText,
  U16,
  Bool,
  OptionalU64,
  Role,
  Bytes,
  Record,      // one record, read by the reader registered for its type name
  RecordList,  // a list of records of one type
  AnyJson,     // any JSON value, null included; only a missing key fails
};

// Only these kinds let the key be missing; AnyJson takes null but not a missing key.
bool may_be_absent(ArgKind kind);

struct ArgSpec {
  std::string_view key;
  ArgKind kind;
  std::string_view record_type = {};
  // Passwords, keys, tokens and terminal input: a refusal names the value's kind, never the
  // value.
  bool secret = false;
  // A file-system path or a name that becomes part of one: a NUL in it would cut the path
  // short, so that the path checked is not the path used.
  bool path = false;
};

// The role check a command passes before it changes or lists anything. The action texts are
// the words of the refusal "workspace role {} cannot {}".
enum class CommandGate {
  None,
  OpenTerminalSessions,
  EditNotebook,
  EditInventory,
  UseSecrets,
  ReadAuditActivity,
  ManageMembers,
};

std::string_view gate_action(CommandGate gate);

struct CommandSpec {
  std::string_view name;
  CommandMode mode;
  std::vector<ArgSpec> args;  // in the order the handler reads them
  bool takes_state;
  CommandGate gate;
  std::string_view result;
};

// Every command the page may call; the one source of truth for names, modes, argument keys
// and kinds, state and gates.
std::span<const CommandSpec> command_table();
const CommandSpec* find_command(std::string_view name);

}  // namespace tessak
