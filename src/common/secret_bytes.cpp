/*
 * Overwrites key material through cleanse before emptying it, and compares two secrets in constant
 * time.
 */
#include "common/secret_bytes.hpp"

#include "common/crypto/constant_time.hpp"

namespace tessak {

void SecretBytes::wipe() {
  cleanse(bytes_.data(), bytes_.size());
  bytes_.clear();
}

bool SecretBytes::operator==(const SecretBytes& other) const {
  // Constant time, so timing does not reveal where two keys differ.
  return equal_constant_time(view(), other.view());
}

void wipe_text(std::string& text) {
  cleanse(text.data(), text.size());
  text.clear();
}

}  // namespace tessak
