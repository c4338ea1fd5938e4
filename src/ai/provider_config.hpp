#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/json/read.hpp"

namespace tessak {

inline constexpr std::string_view kAnthropicKind = "anthropic";
inline constexpr std::string_view kNvidiaNimKind = "nvidia_nim";
inline constexpr std::string_view kOpenAiCompatibleKind = "openai_compatible";

// A provider profile as the page sends it with a call. Any kind is read; a kind that is not
// one of the three is refused only when the call is made ("unknown provider: {}").
struct ProviderConfig {
  std::string kind;
  std::string model;
  std::optional<std::string> base_url;
};

namespace json {
template <>
struct Reader<ProviderConfig> {
  static ReadResult<ProviderConfig> read(const Value& value);
};
}  // namespace json

}  // namespace tessak
