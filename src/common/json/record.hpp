#pragma once

#include <array>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "common/json/read.hpp"
#include "common/json/write.hpp"
#include "common/utf8.hpp"

// A JSON record is described once, as a table of its fields in key order, and that one table
// drives both the strict reader (accepting the record as an object or as an array of its field
// values) and the ordered writer. A record opts in by specialising `Describe` next to its
// struct:
//
//   template <>
//   struct json::Describe<InfraLink> {
//     static constexpr auto record = json::describe_record<InfraLink>(
//         "InfraLink", json::required("label", &InfraLink::label), json::required("url", &InfraLink::url));
//   };
//
// Then `json::read<InfraLink>(value)` reads it, `json::write(link)` writes it, and vectors and
// optionals of it work on both sides. A field's type reads through `Reader<T>` and writes
// through `Writer<T>`; specialise those for an enum or any other value with its own spelling.
namespace tessak::json {

template <class T>
struct Describe;

template <class T>
concept DescribedRecord = requires { Describe<T>::record; };

// How an absent optional field is written: left out, or as null.
enum class WhenAbsent { omit, null };

template <class T>
using ReadFn = ReadResult<T> (*)(const Value&);

// Present in every record; null is handed to the field's reader like any other value.
template <class R, class M>
struct RequiredField {
  std::string_view key;
  M R::*member;
  ReadFn<M> reader;
};

// Absent and null both read as absent.
template <class R, class T>
struct OptionalField {
  std::string_view key;
  std::optional<T> R::*member;
  WhenAbsent absent;
  ReadFn<T> reader;
};

// Absent and null both read as the type's empty value; always written.
template <class R, class M>
struct DefaultedField {
  std::string_view key;
  M R::*member;
  ReadFn<M> reader;
};

// Absent reads as the value `fallback` makes; a present value, null included, is handed to the
// field's reader. Always written.
template <class R, class M>
struct FallbackField {
  std::string_view key;
  M R::*member;
  M (*fallback)();
  ReadFn<M> reader;
};

template <class R, class M>
constexpr RequiredField<R, M> required(std::string_view key, M R::*member, ReadFn<M> reader = &json::read<M>) {
  return {key, member, reader};
}

template <class R, class T>
constexpr OptionalField<R, T> optional(std::string_view key, std::optional<T> R::*member,
                                       WhenAbsent absent = WhenAbsent::omit, ReadFn<T> reader = &json::read<T>) {
  return {key, member, absent, reader};
}

template <class R, class M>
constexpr DefaultedField<R, M> defaulted(std::string_view key, M R::*member, ReadFn<M> reader = &json::read<M>) {
  return {key, member, reader};
}

// The fallback of a field whose absence means its type's empty value, while null stays an error.
template <class M>
M empty_value() {
  return M{};
}

template <class R, class M>
constexpr FallbackField<R, M> absent_as(std::string_view key, M R::*member, M (*fallback)(),
                                        ReadFn<M> reader = &json::read<M>) {
  return {key, member, fallback, reader};
}

template <class R, class... Fields>
struct RecordDescription {
  std::string_view name;
  std::tuple<Fields...> fields;
  std::array<std::string_view, sizeof...(Fields)> keys;
};

template <class R, class... Fields>
constexpr RecordDescription<R, Fields...> describe_record(std::string_view name, Fields... fields) {
  return {name, std::tuple<Fields...>{fields...}, {fields.key...}};
}

// ---- writing ------------------------------------------------------------------------------

template <class T>
struct Writer {
  static Json write(const T& value)
    requires std::is_constructible_v<Json, const T&>
  {
    return Json(value);
  }
};

template <class T>
Json write(const T& value) {
  return Writer<T>::write(value);
}

// A 32-bit float is written as the shortest decimal that reads back as the same float (2/3 as
// 0.6666667), not as the digits of the double it widens to.
template <>
struct Writer<float> {
  static Json write(float value) {
    std::array<char, 32> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    double shortest = 0;
    std::from_chars(digits.data(), end, shortest);
    return Json(shortest);
  }
};

// Paths are written as UTF-8 text; what is not valid UTF-8 is replaced, never refused.
template <>
struct Writer<std::filesystem::path> {
  static Json write(const std::filesystem::path& path) { return Json(path_text(path)); }
};
template <>
struct Reader<std::filesystem::path> {
  static ReadResult<std::filesystem::path> read(const Value& value) {
    auto text = json::read<std::string>(value);
    if (!text) return std::unexpected(std::move(text).error());
    return std::filesystem::path(std::move(*text));
  }
};

template <class T>
struct Writer<std::optional<T>> {
  static Json write(const std::optional<T>& value) { return value ? json::write(*value) : Json(nullptr); }
};

template <class T>
struct Writer<std::vector<T>> {
  static Json write(const std::vector<T>& items) {
    Json array = Json::array();
    auto& elements = array.get_ref<Json::array_t&>();
    elements.reserve(items.size());
    for (const auto& item : items) elements.push_back(json::write(item));
    return array;
  }
};

namespace detail {

// The members of an object being written, appended in table order. A table's keys are
// distinct, so the ordered map's search for an existing key (a scan of every member so far)
// is skipped: a listing of thousands of records spends most of its writing there otherwise.
using Members = Json::object_t::Container;

template <class R, class M>
void write_field(Members& members, const RequiredField<R, M>& field, const R& record) {
  members.emplace_back(std::string(field.key), json::write(record.*field.member));
}

template <class R, class M>
void write_field(Members& members, const DefaultedField<R, M>& field, const R& record) {
  members.emplace_back(std::string(field.key), json::write(record.*field.member));
}

template <class R, class M>
void write_field(Members& members, const FallbackField<R, M>& field, const R& record) {
  members.emplace_back(std::string(field.key), json::write(record.*field.member));
}

template <class R, class T>
void write_field(Members& members, const OptionalField<R, T>& field, const R& record) {
  const auto& value = record.*field.member;
  if (value) {
    members.emplace_back(std::string(field.key), json::write(*value));
  } else if (field.absent == WhenAbsent::null) {
    members.emplace_back(std::string(field.key), nullptr);
  }
}

// Whether no two fields share a key: the writer relies on it.
template <std::size_t N>
constexpr bool keys_distinct(const std::array<std::string_view, N>& keys) {
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t j = i + 1; j < N; ++j) {
      if (keys[i] == keys[j]) return false;
    }
  }
  return true;
}

template <class R, class M>
bool read_field(const RecordReader& reader, const RequiredField<R, M>& field, R& out,
                std::optional<ReadError>& error) {
  auto value = reader.required_with<M>(field.key, field.reader);
  if (!value) return error = std::move(value).error(), false;
  out.*field.member = std::move(*value);
  return true;
}

template <class R, class T>
bool read_field(const RecordReader& reader, const OptionalField<R, T>& field, R& out,
                std::optional<ReadError>& error) {
  auto value = reader.optional_with<T>(field.key, field.reader);
  if (!value) return error = std::move(value).error(), false;
  out.*field.member = std::move(*value);
  return true;
}

template <class R, class M>
bool read_field(const RecordReader& reader, const DefaultedField<R, M>& field, R& out,
                std::optional<ReadError>& error) {
  auto value = reader.optional_with<M>(field.key, field.reader);
  if (!value) return error = std::move(value).error(), false;
  out.*field.member = *value ? std::move(**value) : M{};
  return true;
}

template <class R, class M>
bool read_field(const RecordReader& reader, const FallbackField<R, M>& field, R& out,
                std::optional<ReadError>& error) {
  if (!reader.has(field.key)) {
    out.*field.member = field.fallback();
    return true;
  }
  auto value = reader.required_with<M>(field.key, field.reader);
  if (!value) return error = std::move(value).error(), false;
  out.*field.member = std::move(*value);
  return true;
}

}  // namespace detail

template <DescribedRecord R>
Json write_record(const R& record) {
  static_assert(detail::keys_distinct(Describe<R>::record.keys), "a record describes one key twice");
  Json object = Json::object();
  auto& members = static_cast<detail::Members&>(object.get_ref<Json::object_t&>());
  members.reserve(std::tuple_size_v<std::remove_cvref_t<decltype(Describe<R>::record.fields)>>);
  std::apply([&](const auto&... field) { (detail::write_field(members, field, record), ...); },
             Describe<R>::record.fields);
  return object;
}

template <DescribedRecord R>
struct Writer<R> {
  static Json write(const R& record) { return write_record(record); }
};

// ---- reading ------------------------------------------------------------------------------

// Reads in field order: a repeated key is reported first, then the first field that fails.
template <DescribedRecord R>
ReadResult<R> read_record(const Value& value) {
  const auto& description = Describe<R>::record;
  auto reader = RecordReader::open(value, description.name, description.keys);
  if (!reader) return std::unexpected(std::move(reader).error());
  R out{};
  std::optional<ReadError> error;
  std::apply([&](const auto&... field) { (detail::read_field(*reader, field, out, error) && ...); },
             description.fields);
  if (error) return std::unexpected(std::move(*error));
  return out;
}

template <DescribedRecord R>
struct Reader<R> {
  static ReadResult<R> read(const Value& value) { return read_record<R>(value); }
};

}  // namespace tessak::json
