#pragma once

#include <string>
#include <string_view>

namespace tessak {

// Text that is secret (a decrypted value on its way to the page or to a provider):
// overwritten with zeros when released, replaced or moved from.
class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string text) : text_(std::move(text)) {}
  ~SecretText() { wipe(); }

  SecretText(const SecretText& other) : text_(other.text_) {}
  SecretText& operator=(const SecretText& other) {
    if (this != &other) {
      wipe();
      text_ = other.text_;
    }
    return *this;
  }
  SecretText(SecretText&& other) noexcept : text_(std::move(other.text_)) { other.wipe(); }
  SecretText& operator=(SecretText&& other) noexcept {
    if (this != &other) {
      wipe();
      text_ = std::move(other.text_);
      other.wipe();
    }
    return *this;
  }

  const std::string& str() const { return text_; }
  std::string_view view() const { return text_; }
  bool empty() const { return text_.empty(); }

  bool operator==(const SecretText& other) const { return text_ == other.text_; }

  void wipe();

 private:
  std::string text_;
};

}  // namespace tessak
