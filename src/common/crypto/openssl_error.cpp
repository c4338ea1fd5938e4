/*
 * Turns OpenSSL's error queue into one message. The loop drains every queued code and keeps the
 * most recent, so none lingers to attach to a later failure.
 */
#include "common/crypto/openssl_error.hpp"

#include <openssl/err.h>

namespace tessak::crypto_detail {

std::string openssl_error_text(std::string_view fallback) {
  unsigned long last = 0;
  while (const unsigned long code = ERR_get_error()) last = code;
  if (last == 0) return std::string(fallback);
  const char* reason = ERR_reason_error_string(last);
  if (reason == nullptr) return std::string(fallback);
  return reason;
}

}  // namespace tessak::crypto_detail
