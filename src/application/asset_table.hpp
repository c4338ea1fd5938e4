#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace tessak {

// One file of the interface's build output, compressed with Brotli.
struct AssetEntry {
  std::string_view path;  // request path, e.g. "/index.html"
  std::span<const std::uint8_t> brotli;
};

struct Asset {
  std::string content_type;
  std::string bytes;  // decompressed
};

// The interface's files as compiled into the program.
class AssetTable {
 public:
  AssetTable() = default;
  explicit AssetTable(std::span<const AssetEntry> entries) : entries_(entries) {}

  // The file at `path`, decompressed; `NotFound` with the path when there is none, `Io` when
  // its content does not decompress. "/" stands for "/index.html"; query and fragment are
  // ignored.
  Result<Asset> load(std::string_view path) const;
  bool contains(std::string_view path) const;
  std::span<const AssetEntry> entries() const { return entries_; }

 private:
  const AssetEntry* find(std::string_view path) const;

  std::span<const AssetEntry> entries_;
};

// The content type served for a file name, by its extension.
std::string_view content_type_for_path(std::string_view path);

Result<std::string> brotli_decompress(std::span<const std::uint8_t> compressed);

}  // namespace tessak
