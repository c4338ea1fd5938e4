/*
 * Turns a camelCase key into a column name by writing an underscore before each ASCII capital and
 * lowering that capital; a leading capital gives a leading underscore, as "Id" gives "_id".
 */
#include "common/sqlite/record_row.hpp"

namespace tessak::sqlite::row_detail {

std::string snake_case(std::string_view key) {
  std::string column;
  column.reserve(key.size() + 4);
  for (const char c : key) {
    if (c >= 'A' && c <= 'Z') {
      column.push_back('_');
      column.push_back(static_cast<char>(c - 'A' + 'a'));
    } else {
      column.push_back(c);
    }
  }
  return column;
}

}  // namespace tessak::sqlite::row_detail
