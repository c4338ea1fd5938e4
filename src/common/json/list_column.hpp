#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/json/parse.hpp"
#include "common/json/record.hpp"

// Lists kept in one text column of a table, as a compact JSON array.
namespace tessak::json {

// A column write must never fail the save: a list that cannot be written stores as empty.
template <class T>
std::string list_column_text(const std::vector<T>& items) {
  try {
    return json::write(items).dump();
  } catch (const nlohmann::json::exception&) {
    return "[]";
  }
}

// Read back leniently: anything that does not read as the whole list, one bad element
// included, is an empty list and never an error.
template <class T>
std::vector<T> read_list_column(std::string_view text) {
  // Most stored lists are empty: a listing of thousands of rows need not parse each one.
  if (text == "[]") return {};
  const auto parsed = json::parse(text);
  if (!parsed) return {};
  auto list = json::read<std::vector<T>>(*parsed);
  if (!list) return {};
  return std::move(*list);
}

}  // namespace tessak::json
