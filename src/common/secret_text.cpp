#include "common/secret_text.hpp"

#include "common/crypto/constant_time.hpp"

namespace tessak {

void SecretText::wipe() {
  // The whole capacity: a short text lives in the object itself and survives clear().
  cleanse(text_.data(), text_.capacity());
  text_.clear();
}

}  // namespace tessak
