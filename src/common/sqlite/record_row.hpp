#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "common/error.hpp"
#include "common/json/compact_text.hpp"
#include "common/json/list_column.hpp"
#include "common/json/record.hpp"
#include "common/sqlite/statement.hpp"

// A described record (common/json/record.hpp) read from a row by column name, through the same
// table of fields that reads and writes its JSON: a SELECT whose columns are reordered still
// fills every field from its own column, and a column that is missing fails the query instead
// of filling a field from its neighbour.
//
// A field's column is its JSON key in snake_case ("createdAt" → created_at) unless the
// record's `RowColumns` names another, or none for a field that no column holds:
//
//   template <>
//   struct sqlite::RowColumns<Server> {
//     static constexpr std::array<sqlite::ColumnRule, 1> rules{{{"credentialSecretId", "credential_sid"}}};
//   };
//
// How a column reads: text, optional text (NULL is absent), booleans (any non-zero integer),
// integers (the low bits of the stored 64-bit value, unchecked, as the inventory has always
// read a port) and lists (the column's compact JSON text, read leniently: json::read_list_column).
namespace tessak::sqlite {

struct ColumnRule {
  std::string_view key;     // the field's JSON key
  std::string_view column;  // empty: no column holds the field
};

template <class R>
struct RowColumns {
  static constexpr std::array<ColumnRule, 0> rules{};
};

namespace row_detail {

template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};

// "createdAt" → "created_at".
std::string snake_case(std::string_view key);

template <class R>
std::string column_of(std::string_view key) {
  for (const ColumnRule& rule : RowColumns<R>::rules) {
    if (rule.key == key) return std::string(rule.column);
  }
  return snake_case(key);
}

// The member types a column reads into; a field of another type must be one that no column
// holds.
template <class M>
constexpr bool is_column_value() {
  if constexpr (is_optional<M>::value) {
    return std::is_same_v<typename M::value_type, std::string> || std::is_arithmetic_v<typename M::value_type>;
  } else {
    return std::is_same_v<M, std::string> || std::is_arithmetic_v<M> || is_vector<M>::value;
  }
}

// Reads into the member as it is, so that a record read row after row keeps the room its
// strings and lists made for the row before.
template <class M>
Status assign_column(const Statement& row, int index, M& member) {
  if constexpr (std::is_same_v<M, std::string>) {
    member.assign(TRY(row.get_text_view(index)));
  } else if constexpr (std::is_same_v<M, std::optional<std::string>>) {
    if (row.column_is_null(index)) {
      member.reset();
    } else if (member) {
      member->assign(TRY(row.get_text_view(index)));
    } else {
      member.emplace(TRY(row.get_text_view(index)));
    }
  } else if constexpr (is_vector<M>::value && !std::is_same_v<M, std::vector<std::uint8_t>>) {
    json::read_list_column_into(TRY(row.get_text_view(index)), member);
  } else if constexpr (std::is_integral_v<M> && !std::is_same_v<M, bool>) {
    member = static_cast<M>(TRY(row.get<std::int64_t>(index)));
  } else {
    member = TRY(row.get<M>(index));
  }
  return {};
}

}  // namespace row_detail

// The column of every field of R in one statement's result, found once by name; then each
// row of the statement reads through it.
template <json::DescribedRecord R>
class RecordColumns {
  static constexpr auto& kFields = json::Describe<R>::record.fields;
  static constexpr std::size_t kCount = std::tuple_size_v<std::remove_cvref_t<decltype(kFields)>>;

 public:
  // Fails with "Invalid column name: {}" for a field whose column the statement lacks.
  static Result<RecordColumns> find(const Statement& statement) {
    RecordColumns columns;
    Status found;
    std::size_t at = 0;
    std::apply(
        [&](const auto&... field) {
          ((found ? (found = columns.find_one(statement, field.key, at++), 0) : 0), ...);
        },
        kFields);
    TRY_STATUS(found);
    return columns;
  }

  // The current row as a record; fields that no column holds keep their default value.
  Result<R> read(const Statement& row) const {
    R record{};
    TRY_STATUS(read_into(row, record));
    return record;
  }

  // The current row into a record read from an earlier row of the same statement (or a fresh
  // one): every field a column holds is replaced, the others are left as they are.
  Status read_into(const Statement& row, R& record) const {
    Status read;
    std::size_t at = 0;
    std::apply(
        [&](const auto&... field) {
          ((read ? (read = read_one(row, record.*(field.member), indexes_[at++]), 0) : 0), ...);
        },
        kFields);
    return read;
  }

 private:
  RecordColumns() = default;

  Status find_one(const Statement& statement, std::string_view key, std::size_t at) {
    const std::string column = row_detail::column_of<R>(key);
    if (column.empty()) return {};
    indexes_[at] = TRY(statement.column_index(column));
    return {};
  }

  template <class M>
  static Status read_one(const Statement& row, M& member, int index) {
    if (index < 0) return {};
    if constexpr (row_detail::is_column_value<M>()) {
      return row_detail::assign_column(row, index, member);
    } else {
      return fail(AppError::db("column " + row.column_name(index) + " holds no field of this kind"));
    }
  }

  std::array<int, kCount> indexes_ = [] {
    std::array<int, kCount> none{};
    none.fill(-1);
    return none;
  }();
};

// Every row of a statement that has been bound, as records.
template <json::DescribedRecord R>
Result<std::vector<R>> read_records(Statement& statement) {
  const auto columns = TRY(RecordColumns<R>::find(statement));
  std::vector<R> records;
  while (TRY(statement.step())) records.push_back(TRY(columns.read(statement)));
  return records;
}

// Every row of a statement that has been bound, as the compact JSON text of the list of their
// records (byte for byte `json::compact_text(read_records<R>(statement))`), written row by row
// through one record that each row is read into: no list of records, no tree, and after the
// first rows hardly an allocation but the text's own. The first row that cannot be read fails
// the whole call.
template <json::DescribedRecord R>
Result<json::CompactText> write_records(Statement& statement) {
  const auto columns = TRY(RecordColumns<R>::find(statement));
  json::CompactText written;
  std::string& text = written.text;
  text += '[';
  R record{};
  while (TRY(statement.step())) {
    TRY_STATUS(columns.read_into(statement, record));
    if (text.size() > 1) text += ',';
    json::append_compact(text, record);
  }
  text += ']';
  return written;
}

}  // namespace tessak::sqlite
