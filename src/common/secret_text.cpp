#include "common/secret_text.hpp"

#include <openssl/crypto.h>

namespace tessak {

void SecretText::wipe() {
  // The whole capacity: a short text lives in the object itself and survives clear().
  if (text_.capacity() > 0) OPENSSL_cleanse(text_.data(), text_.capacity());
  text_.clear();
}

}  // namespace tessak
