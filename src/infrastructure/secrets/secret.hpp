#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/secret_text.hpp"

namespace tessak {

// A vault secret as the page sees it. `value` is the plain value: it exists only in memory,
// on its way to or from the page.
struct Secret {
  std::string id;
  std::string name;
  std::string category;
  std::optional<SecretText> value;
  std::optional<std::string> notes;
  std::vector<std::string> tags;
  std::string created_at;
  std::string updated_at;

  bool operator==(const Secret&) const = default;
};

}  // namespace tessak
