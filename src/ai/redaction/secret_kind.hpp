#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessak {

// What a redaction replaced. The order of the enumerators is the byte order of their names,
// the order in which counts are reported.
enum class SecretKind : std::uint8_t {
  AnthropicKey,
  Assignment,
  AwsAccessKey,
  GithubToken,
  GoogleApiKey,
  Jwt,
  OpenaiKey,
  PrivateKey,
  SlackToken,
};

inline constexpr std::size_t kSecretKindCount = 9;

// "anthropic_key", "assignment", "aws_access_key", …
std::string_view secret_kind_name(SecretKind kind);

struct RedactionCount {
  std::string kind;
  std::uint64_t count = 0;

  bool operator==(const RedactionCount&) const = default;
};

// Counts per kind, kept in the reporting order so that adding two tallies and listing them
// needs no sorting.
class RedactionTally {
 public:
  void add(SecretKind kind, std::uint64_t n = 1) { counts_[static_cast<std::size_t>(kind)] += n; }
  void add(const RedactionTally& other);
  bool empty() const;
  // One entry per kind that occurred, sorted by kind name.
  std::vector<RedactionCount> counts() const;

 private:
  std::array<std::uint64_t, kSecretKindCount> counts_{};
};

}  // namespace tessak
