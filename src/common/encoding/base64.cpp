/*
 * Encodes bytes to standard padded base64 and decodes it strictly, into plain vectors or into
 * zeroing SecretBytes for the text of keys. Each decode runs decoded_length first, which refuses
 * malformed input and sizes the output, and only then decode_into, which relies on that check.
 * Encoding shares one template that writes either to a std::string or, through SecretWriter, into
 * storage sized in advance.
 */
#include "common/encoding/base64.hpp"

#include <fmt/format.h>

#include "common/unicode_text.hpp"

namespace tessak {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of kAlphabet; -1 marks any other byte, including '=' and white space.
int symbol_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Checks the text and gives the number of bytes it decodes to.
std::expected<std::size_t, std::string> decoded_length(std::string_view text) {
  std::size_t padding = 0;
  while (padding < text.size() && padding < 2 && text[text.size() - 1 - padding] == '=') ++padding;
  const std::size_t symbols = text.size() - padding;
  for (std::size_t i = 0; i < symbols; ++i) {
    if (symbol_value(text[i]) < 0) {
      if (text[i] == '=') return std::unexpected(std::string("Invalid padding"));
      return std::unexpected(
          fmt::format("Invalid symbol {}, offset {}.", static_cast<unsigned>(static_cast<unsigned char>(text[i])), i));
    }
  }
  // A single leftover symbol carries only 6 bits, too few for a byte.
  if (symbols % 4 == 1) return std::unexpected(fmt::format("Invalid input length: {}", symbols));
  // The text must fill whole groups of four, and padding after a full last group is refused; e.g.
  // 6 symbols with one '=' give a length of 7 and fail.
  if (text.size() % 4 != 0 || (symbols % 4 == 0 && padding > 0)) {
    return std::unexpected(std::string("Invalid padding"));
  }
  const std::size_t tail = symbols % 4;
  if (symbols > 0) {
    // The bits of the last symbol that fall outside the decoded bytes must be zero.
    const int last = symbol_value(text[symbols - 1]);
    // Two trailing symbols carry 12 bits for one byte, leaving 4 stray low bits (0x0F); three
    // carry 18 bits for two bytes, leaving 2 (0x03).
    const int stray_mask = tail == 2 ? 0x0F : tail == 3 ? 0x03 : 0;
    if ((last & stray_mask) != 0) {
      return std::unexpected(fmt::format("Invalid last symbol {}, offset {}.",
                                         static_cast<unsigned>(static_cast<unsigned char>(text[symbols - 1])),
                                         symbols - 1));
    }
  }
  // e.g. 7 symbols: one full group gives 3 bytes and a tail of 3 gives 2 more, 5 in all.
  return symbols / 4 * 3 + (tail == 0 ? 0 : tail - 1);
}

void decode_into(std::string_view text, std::span<std::uint8_t> out) {
  std::uint32_t buffer = 0;
  int bits = 0;
  std::size_t o = 0;
  for (const char c : text) {
    if (c == '=') break;
    // Only the low bits of buffer are read, so older bits shifted out of the top do no harm; both
    // callers check the text first, so symbol_value is never -1 here.
    buffer = (buffer << 6) | static_cast<std::uint32_t>(symbol_value(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // Fewer than 8 bits left at the end are the stray bits that decoded_length required to be
      // zero, so they are dropped.
      out[o++] = static_cast<std::uint8_t>((buffer >> bits) & 0xFF);
    }
  }
  buffer = 0;
}

AppError decode_failure(const std::string& description) {
  return AppError::crypto("base64 decode failed: " + description);
}

}  // namespace

namespace {

template <class Out>
void encode_into(std::span<const std::uint8_t> bytes, Out& out) {
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    // For one leftover byte only its 8 bits go in; e.g. a single byte yields two symbols and "==".
    const std::uint32_t n = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
}

// Appends into fixed zeroing storage without ever reallocating.
class SecretWriter {
 public:
  explicit SecretWriter(SecretBytes& target) : target_(target) {}
  SecretWriter& operator+=(char c) {
    target_.data()[at_++] = static_cast<std::uint8_t>(c);
    return *this;
  }

 private:
  SecretBytes& target_;
  std::size_t at_ = 0;
};

}  // namespace

std::string encode_base64(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  encode_into(bytes, out);
  return out;
}

SecretBytes encode_base64_secret(std::span<const std::uint8_t> bytes) {
  SecretBytes out((bytes.size() + 2) / 3 * 4);
  SecretWriter writer(out);
  encode_into(bytes, writer);
  return out;
}

std::expected<std::vector<std::uint8_t>, std::string> base64_decode_strict(std::string_view text) {
  const auto length = decoded_length(text);
  if (!length) return std::unexpected(length.error());
  std::vector<std::uint8_t> out(*length);
  decode_into(text, out);
  return out;
}

std::expected<SecretBytes, std::string> base64_decode_strict_secret(std::string_view text) {
  const auto length = decoded_length(text);
  if (!length) return std::unexpected(length.error());
  SecretBytes out(*length);
  decode_into(text, out.mutable_view());
  return out;
}

Result<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  return decode_base64_exact(trim_unicode_white_space(text));
}

Result<std::vector<std::uint8_t>> decode_base64_exact(std::string_view text) {
  auto bytes = base64_decode_strict(text);
  if (!bytes) return fail(decode_failure(bytes.error()));
  return std::move(*bytes);
}

Result<SecretBytes> decode_key32(std::string_view text) {
  auto bytes = base64_decode_strict_secret(trim_unicode_white_space(text));
  if (!bytes) return fail(decode_failure(bytes.error()));
  // The size is checked only after decoding, so any valid base64 of another length gets this
  // error.
  if (bytes->size() != 32) return fail(AppError::crypto("expected 32-byte key"));
  return std::move(*bytes);
}

}  // namespace tessak
