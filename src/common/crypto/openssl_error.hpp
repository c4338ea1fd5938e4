#pragma once

#include <string>
#include <string_view>

#include "common/error.hpp"

namespace tessak::crypto_detail {

// The reason OpenSSL queued for its last failure (the queue is emptied), or `fallback` when it
// queued none.
std::string openssl_error_text(std::string_view fallback);

inline AppError openssl_failure(std::string_view fallback) { return AppError::crypto(openssl_error_text(fallback)); }

}  // namespace tessak::crypto_detail
