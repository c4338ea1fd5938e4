#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "commands/command_table.hpp"
#include "common/error.hpp"
#include "common/json/read.hpp"
#include "workspace/workspace.hpp"

namespace tessak {

// How one record type is read from an argument: alone, or as a list.
struct RecordParser {
  std::function<json::ReadResult<std::any>(const json::Value&)> one;
  std::function<json::ReadResult<std::any>(const json::Value&)> list;

  template <class T>
  static RecordParser of() {
    return {
        [](const json::Value& v) -> json::ReadResult<std::any> {
          auto r = json::read<T>(v);
          if (!r) return std::unexpected(std::move(r).error());
          return std::any(std::move(*r));
        },
        [](const json::Value& v) -> json::ReadResult<std::any> {
          auto r = json::read<std::vector<T>>(v);
          if (!r) return std::unexpected(std::move(r).error());
          return std::any(std::move(*r));
        },
    };
  }
};

using RecordParsers = std::unordered_map<std::string_view, RecordParser>;

// The arguments of one call, read by the command table's kinds; handlers look them up by key.
class Arguments {
 public:
  using Entry = std::variant<std::string, std::optional<std::string>, std::uint16_t, bool,
                             std::optional<std::uint64_t>, WorkspaceRole, std::vector<std::uint8_t>, std::any,
                             json::Value>;

  const std::string& text(std::string_view key) const { return get<std::string>(key); }
  const std::optional<std::string>& optional_text(std::string_view key) const {
    return get<std::optional<std::string>>(key);
  }
  std::uint16_t u16(std::string_view key) const { return get<std::uint16_t>(key); }
  bool boolean(std::string_view key) const { return get<bool>(key); }
  std::optional<std::uint64_t> optional_u64(std::string_view key) const {
    return get<std::optional<std::uint64_t>>(key);
  }
  WorkspaceRole role(std::string_view key) const { return get<WorkspaceRole>(key); }
  const std::vector<std::uint8_t>& bytes(std::string_view key) const { return get<std::vector<std::uint8_t>>(key); }
  template <class T>
  const T& record(std::string_view key) const {
    return std::any_cast<const T&>(get<std::any>(key));
  }
  template <class T>
  const std::vector<T>& record_list(std::string_view key) const {
    return std::any_cast<const std::vector<T>&>(get<std::any>(key));
  }
  const json::Value& json(std::string_view key) const { return get<json::Value>(key); }

  void add(std::string_view key, Entry entry) { entries_.emplace_back(key, std::move(entry)); }

 private:
  template <class T>
  const T& get(std::string_view key) const {
    for (const auto& [k, entry] : entries_) {
      if (k == key) return std::get<T>(entry);
    }
    // A handler asking for a key its table row does not have is a programming error.
    throw std::logic_error("argument not in the command table: " + std::string(key));
  }

  std::vector<std::pair<std::string_view, Entry>> entries_;
};

// Reads the arguments in the table's order; the first that cannot be read fails the call with
// "invalid args `{key}` for command `{name}`: {reason}".
Result<Arguments> read_arguments(const CommandSpec& spec, const json::Value& args, const RecordParsers& parsers);

}  // namespace tessak
