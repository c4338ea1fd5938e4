/*
 * Finds a provider's model list from its address and key. The host decides the kind. Anthropic has
 * a fixed listing endpoint; every other kind lists at "models" next to its base path. The reply's
 * "data" or "models" array is reduced to a sorted list of distinct names, and an empty result is
 * an error.
 */
#include "ai/model_discovery.hpp"

#include <algorithm>

#include "ai/provider_client.hpp"
#include "ai/provider_endpoints.hpp"
#include "common/url.hpp"
#include "common/utf8.hpp"

namespace tessak {

Result<SecretText> discovery_key(const std::string& api_key, std::string_view secret_id,
                                 const StoredKeyReader& read_stored) {
  // A typed key wins even when a stored one is named; white space alone counts as blank.
  if (!is_blank(api_key)) return SecretText(api_key);
  if (!is_blank(secret_id)) return read_stored(secret_id);
  // With neither key, the listing is asked for without credentials.
  return SecretText();
}

std::string_view provider_kind_for_host(std::optional<std::string_view> host) {
  if (!host) return kOpenAiCompatibleKind;
  // The leading dot limits the match to true sub-domains: a host that only ends with the same
  // letters does not match.
  const std::string dotted_domain = "." + std::string(kAnthropicDomain);
  if (*host == kAnthropicApiHost || host->ends_with(dotted_domain)) return kAnthropicKind;
  if (*host == kNvidiaNimHost) return kNvidiaNimKind;
  return kOpenAiCompatibleKind;
}

std::optional<std::string> model_entry_name(const json::Value& entry) {
  const json::Value* candidate = nullptr;
  if (entry.is_string()) {
    candidate = &entry;
  } else if (entry.is_object()) {
    // The first of these members that exists is taken even when it is not text. For example,
    // {"id": 5, "name": "m"} gives no name, because "id" is found first and then rejected.
    for (const std::string_view member : {"id", "name", "model"}) {
      if ((candidate = entry.find(member))) break;
    }
  }
  if (!candidate || !candidate->is_string() || is_blank(candidate->text)) return std::nullopt;
  return candidate->text;
}

std::vector<std::string> model_names(const json::Value& reply) {
  std::vector<std::string> names;
  const json::Value* list = nullptr;
  if (reply.is_object()) {
    list = reply.find("data");
    // "data" wins when both are present, even if it is not an array.
    if (!list) list = reply.find("models");
  }
  if (!list || !list->is_array()) return names;
  for (const auto& entry : list->items) {
    if (auto name = model_entry_name(entry)) names.push_back(std::move(*name));
  }
  // Sorting byte-wise and then removing adjacent repeats leaves each name once; for example, ["b",
  // "a", "b"] becomes ["a", "b"].
  std::ranges::sort(names);
  const auto repeats = std::ranges::unique(names);
  names.erase(repeats.begin(), repeats.end());
  return names;
}

Result<ModelDiscovery> discover_models(std::string_view base_url, const SecretText& key) {
  const auto url = parse_url(trim_unicode_white_space(base_url));
  if (!url) return fail(AppError::other("enter a valid provider URL including http:// or https://"));
  if (url->scheme != "http" && url->scheme != "https") {
    return fail(AppError::other("provider URL must use http:// or https://"));
  }
  const std::string_view kind = provider_kind_for_host(url->host);
  const bool anthropic = kind == kAnthropicKind;
  // Anthropic's listing URL ignores the path of the given address; other kinds keep it through
  // provider_endpoint.
  const std::string listing_url = anthropic ? anthropic_models_endpoint() : TRY(provider_endpoint(base_url, "models"));

  HttpRequest request{.method = "GET", .url = listing_url};
  // Credential headers are sent only when there is a key; each kind puts the key in its own
  // header.
  if (!key.empty()) {
    if (anthropic) {
      request.headers = {{"x-api-key", key.str()}, {"anthropic-version", "2023-06-01"}};
    } else {
      request.headers = {{"Authorization", "Bearer " + key.str()}};
    }
  }
  auto client = TRY(ai_http_client());
  auto names = model_names(TRY(send_provider_request(client, request)));
  // A successful reply without usable names is still a failure, so callers never see an empty
  // model list.
  if (names.empty()) return fail(AppError::other("the provider responded, but did not return any models"));
  return ModelDiscovery{std::string(kind), std::move(names)};
}

}  // namespace tessak
