#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ai/provider_config.hpp"
#include "common/error.hpp"

namespace tessak {

// The vendors' fixed addresses are settings of the build; define the macros (for example
// through CMAKE_CXX_FLAGS) to point a build elsewhere.
#ifndef TESSAK_ANTHROPIC_API_ORIGIN
#define TESSAK_ANTHROPIC_API_ORIGIN "https://api.anthropic.com"
#endif
#ifndef TESSAK_NVIDIA_NIM_API_BASE
#define TESSAK_NVIDIA_NIM_API_BASE "https://integrate.api.nvidia.com/v1"
#endif

// Hosts by which model discovery recognises a vendor from the address the user typed.
inline constexpr std::string_view kAnthropicApiHost = "api.anthropic.com";
inline constexpr std::string_view kAnthropicDomain = "anthropic.com";
inline constexpr std::string_view kNvidiaNimHost = "integrate.api.nvidia.com";
inline constexpr std::string_view kAnthropicKeyPrefix = "sk-ant";

// Name test servers on a loopback address in place of the vendors' addresses; any other
// address in them is ignored, so they can never carry a key to a third party.
inline constexpr std::string_view kAnthropicApiOverrideVariable = "TESSAK_ANTHROPIC_API_URL";
inline constexpr std::string_view kNvidiaNimApiOverrideVariable = "TESSAK_NVIDIA_NIM_API_URL";

std::string anthropic_messages_endpoint();
std::string anthropic_models_endpoint();
std::string nvidia_nim_base_url();

// For "nvidia_nim" always the fixed base; for every other kind the profile's `baseUrl`.
std::optional<std::string> provider_base_url(const ProviderConfig& provider);

// The absolute URL of `path` ("chat/completions" or "models") under a base address that may
// already end in either of them: "/" or nothing becomes "/v1/{path}", query and fragment
// are dropped. Fails with "enter a valid provider URL including http:// or https://".
Result<std::string> provider_endpoint(std::string_view base, std::string_view path);

// The chat endpoint of an OpenAI-style profile; "a base URL is required for this provider"
// when the profile has no usable base.
Result<std::string> chat_completions_endpoint(const ProviderConfig& provider);

}  // namespace tessak
