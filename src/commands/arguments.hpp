#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "commands/command_table.hpp"
#include "common/error.hpp"
#include "common/fixed_string.hpp"
#include "common/json/read.hpp"
#include "common/json/record.hpp"
#include "workspace/workspace.hpp"

namespace tessak {

// The C++ record that a record type name of the table stands for: specialised once per name
// (commands/record_types.hpp); a name without one does not compile.
template <FixedString TypeName>
struct RecordTypeOf;

// A command's row of the table, as a type: `TableRow<"save_server">`. A name the table lacks
// does not compile.
template <FixedString Name>
struct TableRow {
  static constexpr const CommandSpec& spec = row_named(Name.view());
};

// The name of the command in the table's place I, as a template argument.
template <std::size_t I>
inline constexpr FixedString<command_table()[I].name.size() + 1> row_name{command_table()[I].name};

// Calls `f.template operator()<Name>()` once for each command of the table, for code that
// needs every row at compile time.
template <class F>
void for_each_row(F&& f) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (f.template operator()<row_name<I>>(), ...);
  }(std::make_index_sequence<command_table().size()>{});
}

// The key of an argument, as a type: `"displayName"_arg`.
template <FixedString Key>
struct ArgKey {};

template <FixedString Key>
constexpr ArgKey<Key> operator""_arg() {
  return {};
}

namespace argument_types {

// The record a type name stands for is the one whose own description carries that name.
template <auto R>
struct RecordOf {
  using type = typename RecordTypeOf<R>::type;
  static_assert(json::Describe<type>::record.name == R.view(), "the record's description carries another name");
};

// The C++ type an argument of that kind reads into.
template <ArgKind Kind, auto RecordType>
constexpr auto value_type() {
  using enum ArgKind;
  if constexpr (Kind == Text) return std::type_identity<std::string>{};
  else if constexpr (Kind == OptionalText) return std::type_identity<std::optional<std::string>>{};
  else if constexpr (Kind == U16) return std::type_identity<std::uint16_t>{};
  else if constexpr (Kind == Bool) return std::type_identity<bool>{};
  else if constexpr (Kind == OptionalU64) return std::type_identity<std::optional<std::uint64_t>>{};
  else if constexpr (Kind == Role) return std::type_identity<WorkspaceRole>{};
  else if constexpr (Kind == Bytes) return std::type_identity<std::vector<std::uint8_t>>{};
  else if constexpr (Kind == AnyJson) return std::type_identity<json::Value>{};
  else if constexpr (Kind == Record) return std::type_identity<typename RecordOf<RecordType>::type>{};
  else return std::type_identity<std::vector<typename RecordOf<RecordType>::type>>{};
}

template <class Row, std::size_t I>
inline constexpr FixedString<Row::spec.args[I].record_type.size() + 1> record_type_name{
    Row::spec.args[I].record_type};

template <class Row, std::size_t I>
using ArgValue = typename decltype(value_type<Row::spec.args[I].kind, record_type_name<Row, I>>())::type;

template <class Row, class Indices = std::make_index_sequence<Row::spec.args.size()>>
struct ArgValues;
template <class Row, std::size_t... I>
struct ArgValues<Row, std::index_sequence<I...>> {
  using type = std::tuple<ArgValue<Row, I>...>;
};

constexpr std::size_t key_index(const CommandSpec& spec, std::string_view key) {
  std::size_t index = 0;
  while (index < spec.args.size() && spec.args[index].key != key) ++index;
  return index;
}

}  // namespace argument_types

// The arguments of one call, read by its row's kinds into the C++ types those kinds stand for.
// `args["key"_arg]` is the value under that key: a key the row lacks does not compile, and the
// value's type is the row's, so a record of another type does not either.
template <class Row>
class Arguments {
 public:
  using Values = typename argument_types::ArgValues<Row>::type;

  template <FixedString Key>
  const auto& operator[](ArgKey<Key>) const {
    constexpr std::size_t index = argument_types::key_index(Row::spec, Key.view());
    static_assert(index < Row::spec.args.size(), "the command's table row has no argument of this key");
    return std::get<index>(values_);
  }

  // Filled by read_arguments, in the row's order.
  Values& values() { return values_; }

 private:
  Values values_;
};

// The arguments of the command of that name.
template <FixedString Name>
using Args = Arguments<TableRow<Name>>;

// What every command's reader shares: where an argument's value is, and how a refusal reads.
namespace argument_reading {

// The argument's value in the call's object; null for an optional one left out.
Result<const json::Value*> find_value(const CommandSpec& spec, const ArgSpec& arg, const json::Value& args);
// "invalid args `{key}` for command `{name}`: {reason}"; a secret's value is left out of the reason.
AppError refusal(const CommandSpec& spec, const ArgSpec& arg, const json::ReadError& error, const json::Value& value);
Status check_path(const std::string& text);
Status check_path(const std::optional<std::string>& text);

template <class Row, std::size_t I>
Status read_one(const json::Value& args, typename Arguments<Row>::Values& values) {
  constexpr const ArgSpec& arg = Row::spec.args[I];
  using Value = std::tuple_element_t<I, typename Arguments<Row>::Values>;
  const json::Value* value = TRY(find_value(Row::spec, arg, args));
  auto read = json::read<Value>(*value);
  if (!read) return fail(refusal(Row::spec, arg, read.error(), *value));
  if constexpr (arg.path) TRY_STATUS(check_path(*read));
  std::get<I>(values) = std::move(*read);
  return {};
}

}  // namespace argument_reading

// Reads the arguments in the row's order; the first that cannot be read fails the call with
// "invalid args `{key}` for command `{name}`: {reason}".
template <class Row>
Result<Arguments<Row>> read_arguments(const json::Value& args) {
  Arguments<Row> out;
  Status status;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (void)((status = argument_reading::read_one<Row, I>(args, out.values())) && ...);
  }(std::make_index_sequence<Row::spec.args.size()>{});
  if (!status) return fail(std::move(status).error());
  return out;
}

}  // namespace tessak
