#pragma once

#include <string>
#include <string_view>
#include <type_traits>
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

namespace detail {

// A list of texts in the form the column writer stores, `["a","b"]`: no white space and no
// text with an escape or a control character, so each item is its bytes between the quotes.
// Fills `items` (keeping the room of the strings it had) and answers true for that form only;
// any other text is left to the parser. Text that comes from the database is valid UTF-8 as a
// whole, and so is each item cut at its ASCII quotes.
inline bool read_plain_text_list(std::string_view text, std::vector<std::string>& items) {
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return false;
  std::size_t count = 0;
  std::size_t at = 1;
  const std::size_t end = text.size() - 1;
  while (at < end) {
    if (text[at] != '"') return false;
    const std::size_t from = ++at;
    while (at < end && text[at] != '"') {
      const auto byte = static_cast<unsigned char>(text[at]);
      if (byte < 0x20 || byte == '\\') return false;
      ++at;
    }
    if (at == end) return false;
    const std::string_view item = text.substr(from, at - from);
    if (count < items.size()) {
      items[count].assign(item);
    } else {
      items.emplace_back(item);
    }
    ++count;
    ++at;  // the closing quote
    if (at < end && (text[at] != ',' || ++at == end)) return false;
  }
  items.resize(count);
  return true;
}

}  // namespace detail

// The same into a list read from an earlier row, for a listing that reads its rows into one
// record: a list of texts in the writer's own form keeps the room its strings had.
template <class T>
void read_list_column_into(std::string_view text, std::vector<T>& items) {
  if constexpr (std::is_same_v<T, std::string>) {
    if (detail::read_plain_text_list(text, items)) return;
  }
  if (text == "[]") {
    items.clear();
  } else {
    items = read_list_column<T>(text);
  }
}

}  // namespace tessak::json
