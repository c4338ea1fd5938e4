/*
 * Names each secret kind and implements a tally's merging, emptiness test and listing; because the
 * name table follows the enumerator order, walking the counts by index reports kinds already
 * sorted by name.
 */
#include "ai/redaction/secret_kind.hpp"

#include <algorithm>

namespace tessak {

std::string_view secret_kind_name(SecretKind kind) {
  // Indexed by the enumerator's value, so entries must stay in enumerator order.
  static constexpr std::array<std::string_view, kSecretKindCount> names = {
      "anthropic_key", "assignment", "aws_access_key", "github_token", "google_api_key",
      "jwt",           "openai_key", "private_key",    "slack_token",
  };
  return names[static_cast<std::size_t>(kind)];
}

void RedactionTally::add(const RedactionTally& other) {
  for (std::size_t i = 0; i < kSecretKindCount; ++i) counts_[i] += other.counts_[i];
}

bool RedactionTally::empty() const {
  return std::all_of(counts_.begin(), counts_.end(), [](std::uint64_t n) { return n == 0; });
}

std::vector<RedactionCount> RedactionTally::counts() const {
  std::vector<RedactionCount> out;
  for (std::size_t i = 0; i < kSecretKindCount; ++i) {
    // Kinds never counted are skipped, so an empty tally lists nothing.
    if (counts_[i] != 0) out.push_back({std::string(secret_kind_name(static_cast<SecretKind>(i))), counts_[i]});
  }
  return out;
}

}  // namespace tessak
