/*
 * Holds the non-template helpers that every command's argument reader shares: finding one argument
 * in the call's JSON object, phrasing a refusal, and rejecting path text that holds a NUL byte.
 */
#include "commands/arguments.hpp"

#include <fmt/format.h>

namespace tessak::argument_reading {
namespace {

AppError invalid_args(const CommandSpec& spec, std::string_view key, std::string_view reason) {
  return AppError::other(fmt::format("invalid args `{}` for command `{}`: {}", key, spec.name, reason));
}

bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace

// Scans every member, so a key given twice fails with "duplicate field" instead of picking one.
// Arguments that are not an object count as all absent. An absent optional argument reads from a
// static null value.
Result<const json::Value*> find_value(const CommandSpec& spec, const ArgSpec& arg, const json::Value& args) {
  static const json::Value kNull;
  const json::Value* value = nullptr;
  if (args.is_object()) {
    for (const auto& [key, member] : args.members) {
      if (key != arg.key) continue;
      if (value) return fail(invalid_args(spec, arg.key, fmt::format("duplicate field `{}`", arg.key)));
      value = &member;
    }
  }
  if (!value) {
    if (!may_be_absent(arg.kind)) {
      return fail(invalid_args(spec, arg.key, fmt::format("command {} missing required key {}", spec.name, arg.key)));
    }
    value = &kNull;
  }
  return value;
}

AppError refusal(const CommandSpec& spec, const ArgSpec& arg, const json::ReadError& error, const json::Value& value) {
  // For a secret argument, the value is stripped from the error so it never reaches the message.
  const auto shown = arg.secret ? json::without_value(error, value) : error;
  return invalid_args(spec, arg.key, shown.message);
}

Status check_path(const std::string& text) {
  if (holds_nul(text)) return fail(AppError::io("file name contained an unexpected NUL byte"));
  return {};
}

// An absent optional path passes.
Status check_path(const std::optional<std::string>& text) { return text ? check_path(*text) : Status{}; }

}  // namespace tessak::argument_reading
