/*
 * Builds provider endpoint URLs. Anthropic and NVIDIA NIM use addresses fixed at build time. An
 * environment variable may replace them, but only with a loopback http(s) address. An
 * OpenAI-compatible base URL is normalised so that a pasted "chat/completions" or "models" URL
 * still yields the right sibling endpoint.
 */
#include "ai/provider_endpoints.hpp"

#include <cstdlib>

#include "common/url.hpp"
#include "common/utf8.hpp"
#include "platform/network.hpp"

namespace tessak {
namespace {

// Removes every trailing slash, so "a//" becomes "a".
std::string_view without_trailing_slashes(std::string_view text) {
  while (text.ends_with('/')) text.remove_suffix(1);
  return text;
}

// The variable's value when it names a loopback http(s) address, else the build's address.
std::string loopback_override_or(std::string_view variable, std::string_view fallback) {
  if (const char* value = std::getenv(std::string(variable).c_str())) {
    const std::string_view given = without_trailing_slashes(value);
    // Trailing slashes are stripped before the paths are appended, so "/v1/messages" never follows
    // a double slash. A value with a query or fragment is ignored.
    if (is_loopback_http_url(given) && given.find_first_of("?#") == std::string_view::npos) return std::string(given);
  }
  return std::string(fallback);
}

AppError invalid_url_error() { return AppError::other("enter a valid provider URL including http:// or https://"); }

}  // namespace

std::string anthropic_messages_endpoint() {
  return loopback_override_or(kAnthropicApiOverrideVariable, TESSAK_ANTHROPIC_API_ORIGIN) + "/v1/messages";
}

std::string anthropic_models_endpoint() {
  return loopback_override_or(kAnthropicApiOverrideVariable, TESSAK_ANTHROPIC_API_ORIGIN) + "/v1/models";
}

std::string nvidia_nim_base_url() {
  return loopback_override_or(kNvidiaNimApiOverrideVariable, TESSAK_NVIDIA_NIM_API_BASE);
}

std::optional<std::string> provider_base_url(const ProviderConfig& provider) {
  // For NVIDIA NIM, any base URL in the profile is ignored in favour of the fixed one.
  if (provider.kind == kNvidiaNimKind) return nvidia_nim_base_url();
  return provider.base_url;
}

Result<std::string> provider_endpoint(std::string_view base, std::string_view path) {
  auto url = parse_url(trim_unicode_white_space(base));
  if (!url) return fail(invalid_url_error());
  std::string_view kept = without_trailing_slashes(url->path);
  // "/chat/completions" is 17 characters, so it is cut only when the path has at least that many.
  // For example, "/v1/chat/completions/" becomes "/v1", which then gets the new path appended.
  if (kept.size() > 16 && kept.ends_with("/chat/completions")) {
    kept = without_trailing_slashes(kept.substr(0, kept.size() - 17));
  } else if (kept.size() >= 7 && kept.ends_with("/models")) {
    kept = without_trailing_slashes(kept.substr(0, kept.size() - 7));
  }
  url->path = kept.empty() ? "/v1/" + std::string(path) : std::string(kept) + "/" + std::string(path);
  // Any query or fragment of the pasted address is dropped from the endpoint.
  url->query.reset();
  url->fragment.reset();
  return url->to_string();
}

Result<std::string> chat_completions_endpoint(const ProviderConfig& provider) {
  const auto base = provider_base_url(provider);
  const std::string_view usable = base ? without_trailing_slashes(trim_unicode_white_space(*base)) : std::string_view();
  // A base of white space or slashes only counts as missing.
  if (usable.empty()) return fail(AppError::other("a base URL is required for this provider"));
  return provider_endpoint(usable, "chat/completions");
}

}  // namespace tessak
