// Writes the command table as JSON on standard output, for the interface's tests, which hold
// the page's calls and their generated argument and answer types against it.

#include <cstdio>
#include <string_view>

#include "commands/command_table.hpp"
#include "common/json/write.hpp"

namespace {

std::string_view kind_name(tessak::ArgKind kind) {
  using enum tessak::ArgKind;
  switch (kind) {
    case Text: return "text";
    case OptionalText: return "optionalText";
    case U16: return "u16";
    case Bool: return "bool";
    case OptionalU64: return "optionalU64";
    case Role: return "role";
    case Bytes: return "bytes";
    case Record: return "record";
    case RecordList: return "recordList";
    case AnyJson: return "anyJson";
  }
  return "";
}

}  // namespace

int main() {
  using tessak::json::Json;
  Json commands = Json::array();
  for (const auto& spec : tessak::command_table()) {
    Json args = Json::array();
    for (const auto& arg : spec.args) {
      Json entry = {{"key", arg.key}, {"kind", kind_name(arg.kind)}, {"optional", tessak::may_be_absent(arg.kind)}};
      if (!arg.record_type.empty()) entry["recordType"] = arg.record_type;
      args.push_back(std::move(entry));
    }
    commands.push_back({{"name", spec.name}, {"args", std::move(args)}, {"result", spec.result}});
  }
  const std::string text = tessak::json::to_pretty(Json{{"commands", std::move(commands)}}) + "\n";
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
