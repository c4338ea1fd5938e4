/*
 * Serves the interface files compiled into the program. A request path is normalised: query and
 * fragment are cut off, and an empty path or "/" becomes "/index.html". It is then matched by a
 * linear scan of the entry table. The match's Brotli bytes are decoded in full and paired with a
 * content type chosen by file extension, with a generic binary type for extensions not in the
 * table.
 */
#include "application/asset_table.hpp"

#include <brotli/decode.h>

#include <array>
#include <memory>
#include <utility>

namespace tessak {
namespace {

// Example: "/app.js?v=2#top" gives "/app.js", and "?x" cuts to "" and so gives "/index.html".
std::string_view request_path(std::string_view path) {
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty() || path == "/") return "/index.html";
  return path;
}

std::string lower_ascii(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    // Only ASCII A–Z change, so ".PNG" matches ".png" and all other bytes pass through untouched.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

}  // namespace

std::string_view content_type_for_path(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  // The extension comes from the last path segment only. "/a.b/c" has no dot in "c" and so gets
  // octet-stream; "x.tar.gz" looks up ".gz" and, not finding it, also gets octet-stream.
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    const std::string extension = lower_ascii(name.substr(dot));
    for (const auto& [ext, type] : kTypes) {
      if (ext == extension) return type;
    }
  }
  return "application/octet-stream";
}

Result<std::string> brotli_decompress(std::span<const std::uint8_t> compressed) {
  const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return fail(AppError::io("cannot create the Brotli decoder"));

  std::string output;
  const std::uint8_t* next_in = compressed.data();
  std::size_t available_in = compressed.size();
  std::array<std::uint8_t, 64 * 1024> buffer{};
  while (true) {
    std::uint8_t* next_out = buffer.data();
    std::size_t available_out = buffer.size();
    // The output is decoded 64 KiB at a time; each pass appends whatever the decoder wrote into
    // the buffer.
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    output.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      // A complete stream followed by leftover input is rejected rather than ignored.
      if (available_in != 0) return fail(AppError::io("trailing data after Brotli stream"));
      return output;
    }
    // The buffer filled up; the loop runs again with the whole buffer free.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    // All the input was handed over at the start, so a request for more means the stream is cut
    // short. An empty span ends here as well.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT)
      return fail(AppError::io("truncated Brotli stream"));
    return fail(AppError::io(BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get()))));
  }
}

const AssetEntry* AssetTable::find(std::string_view path) const {
  const std::string_view wanted = request_path(path);
  for (const AssetEntry& entry : entries_) {
    // Paths are compared exactly and case-sensitively; the first matching entry wins.
    if (entry.path == wanted) return &entry;
  }
  return nullptr;
}

bool AssetTable::contains(std::string_view path) const { return find(path) != nullptr; }

Result<Asset> AssetTable::load(std::string_view path) const {
  const AssetEntry* entry = find(path);
  // The error names the normalised path, not the raw request.
  if (!entry) return fail(AppError::not_found(std::string(request_path(path))));
  auto bytes = TRY(brotli_decompress(entry->brotli));
  // The type comes from the entry's stored path, so a query string in the request cannot change
  // it.
  return Asset{std::string(content_type_for_path(entry->path)), std::move(bytes)};
}

}  // namespace tessak
