#include "commands/arguments.hpp"

#include <fmt/format.h>

namespace tessak {
namespace {

AppError invalid_args(const CommandSpec& spec, std::string_view key, std::string_view reason) {
  return AppError::other(fmt::format("invalid args `{}` for command `{}`: {}", key, spec.name, reason));
}

template <class T>
json::ReadResult<Arguments::Entry> as_entry(json::ReadResult<T> read) {
  if (!read) return std::unexpected(std::move(read).error());
  return Arguments::Entry(std::move(*read));
}

json::ReadResult<Arguments::Entry> read_one(const ArgSpec& arg, const json::Value& value, const RecordParsers& parsers) {
  switch (arg.kind) {
    case ArgKind::Text: return as_entry(json::read<std::string>(value));
    case ArgKind::OptionalText: return as_entry(json::read<std::optional<std::string>>(value));
    case ArgKind::U16: return as_entry(json::read<std::uint16_t>(value));
    case ArgKind::Bool: return as_entry(json::read<bool>(value));
    case ArgKind::OptionalU64: return as_entry(json::read<std::optional<std::uint64_t>>(value));
    case ArgKind::Role: return as_entry(json::read<WorkspaceRole>(value));
    case ArgKind::Bytes: return as_entry(json::read<std::vector<std::uint8_t>>(value));
    case ArgKind::AnyJson: return Arguments::Entry(value);
    case ArgKind::Record:
    case ArgKind::RecordList: {
      const auto it = parsers.find(arg.record_type);
      if (it == parsers.end()) {
        return std::unexpected(json::ReadError{fmt::format("no reader for {}", arg.record_type), {}});
      }
      return as_entry(arg.kind == ArgKind::Record ? it->second.one(value) : it->second.list(value));
    }
  }
  return std::unexpected(json::ReadError{"unknown argument kind", {}});
}

bool holds_nul(const Arguments::Entry& entry) {
  if (const auto* text = std::get_if<std::string>(&entry)) return text->find('\0') != std::string::npos;
  if (const auto* text = std::get_if<std::optional<std::string>>(&entry)) {
    return *text && (*text)->find('\0') != std::string::npos;
  }
  return false;
}

}  // namespace

Result<Arguments> read_arguments(const CommandSpec& spec, const json::Value& args, const RecordParsers& parsers) {
  static const json::Value kNull;
  Arguments out;
  for (const auto& arg : spec.args) {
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
    auto entry = read_one(arg, *value, parsers);
    if (!entry) {
      const auto error = arg.secret ? json::without_value(entry.error(), *value) : entry.error();
      return fail(invalid_args(spec, arg.key, error.message));
    }
    if (arg.path && holds_nul(*entry)) return fail(AppError::io("file name contained an unexpected NUL byte"));
    out.add(arg.key, std::move(*entry));
  }
  return out;
}

}  // namespace tessak
