#pragma once

#include <filesystem>
#include <optional>

#include "common/error.hpp"
#include "common/files.hpp"
#include "common/json/read.hpp"
#include "common/json/write.hpp"
#include "common/rooted_files.hpp"
#include "common/utf8.hpp"

namespace tessak {

// Reads a whole file that must be UTF-8 text; text that is not is an Io error, as any other
// read failure.
inline Result<std::string> read_utf8_file(const std::filesystem::path& path,
                                          std::size_t max_bytes = kMaxRecordFileBytes) {
  auto text = TRY(read_file_text(path, max_bytes));
  if (!is_valid_utf8(text)) return fail(AppError::io("stream did not contain valid UTF-8"));
  return text;
}

// A record file that may be missing: none when its status cannot be read, Io when it cannot
// be read, Other with the reader's message and position when it is not the record.
template <class T>
Result<std::optional<T>> read_record_file(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || status.type() == std::filesystem::file_type::not_found) return std::optional<T>{};
  const auto text = TRY(read_utf8_file(path));
  return std::optional<T>(TRY(json::read_text<T>(text)));
}

// A record from the bytes of its file, which must be UTF-8 text (an Io error otherwise).
template <class T>
Result<T> read_record_text(std::string_view text) {
  if (!is_valid_utf8(text)) return fail(AppError::io("stream did not contain valid UTF-8"));
  return json::read_text<T>(text);
}

}  // namespace tessak
