#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/api_key.hpp"
#include "common/error.hpp"
#include "common/json/value.hpp"
#include "common/json/write.hpp"
#include "common/secret_text.hpp"

namespace tessak {

// What a provider's model listing offers, and the kind its address belongs to.
struct ModelDiscovery {
  std::string provider;
  std::vector<std::string> models;  // ascending by bytes, no repeats, never empty
};

json::Json model_discovery_json(const ModelDiscovery& discovery);

// The key of a listing: the typed key when it is not blank, else the stored one when the
// secret id is not blank, else none. No kind's key rule applies.
Result<SecretText> discovery_key(const std::string& api_key, std::string_view secret_id,
                                 const StoredKeyReader& read_stored);

// "anthropic" for the Anthropic API host and any sub-domain of the Anthropic domain,
// "nvidia_nim" for the NVIDIA NIM host, "openai_compatible" otherwise.
std::string_view provider_kind_for_host(std::optional<std::string_view> host);

// The name of one element of a listing: a text, or the first of "id", "name" and "model" of
// an object; none when that is not a text or is blank.
std::optional<std::string> model_entry_name(const json::Value& entry);

// The names of a listing reply ("data", else "models"), sorted and without repeats.
std::vector<std::string> model_names(const json::Value& reply);

// Fetches the listing of the address's provider with the key; fails with the address rules,
// the provider's error, or "the provider responded, but did not return any models".
Result<ModelDiscovery> discover_models(std::string_view base_url, const SecretText& key);

}  // namespace tessak
