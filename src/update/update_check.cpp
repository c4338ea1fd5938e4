#include "update/update_check.hpp"

#include <algorithm>
#include <cctype>

#include "platform/network.hpp"
#include "update/version.hpp"

namespace tessak {
namespace {

constexpr std::size_t kMaxListingBytes = 1 << 20;

bool is_web_url(std::string_view url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos || scheme_end + 3 == url.size()) return false;
  std::string scheme(url.substr(0, scheme_end));
  std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme == "http" || scheme == "https";
}

UpdateInfo fallback(const ReleaseSource& source) {
  return {std::string(kCurrentVersion), std::nullopt, false, source.releases_page, std::nullopt};
}

UpdateInfo not_checked(const ReleaseSource& source, std::string reason) {
  UpdateInfo info = fallback(source);
  info.check_error = std::move(reason);
  return info;
}

// The newest release that is not a draft: only a `draft` that is the boolean true skips one.
const nlohmann::json* newest_published(const nlohmann::json& releases) {
  for (const auto& release : releases) {
    if (release.is_object()) {
      const auto draft = release.find("draft");
      if (draft != release.end() && draft->is_boolean() && draft->get<bool>()) continue;
    }
    return &release;
  }
  return nullptr;
}

const nlohmann::json* text_field(const nlohmann::json& release, const char* key) {
  if (!release.is_object()) return nullptr;
  const auto field = release.find(key);
  if (field == release.end() || !field->is_string()) return nullptr;
  return &*field;
}

}  // namespace

UpdateInfo check_for_update(const ReleaseSource& source) {
  // The check sends no credentials, so a listing that moved may answer from its new address,
  // as long as every hop stays on https.
  auto client = HttpClient::create({.timeout = source.timeout,
                                    .redirects = HttpRedirects::FollowHttps,
                                    .certificate_authorities = source.certificate_authorities});
  if (!client) return not_checked(source, "the update check could not start: " + client.error().text());

  const HttpRequest request{
      .method = "GET",
      .url = source.listing_url(),
      .headers = {{"User-Agent", "Tessak"}, {"Accept", "application/vnd.github+json"}},
  };
  // A listing of ten releases is a few kilobytes; a reply beyond the cap is not one.
  BoundedBody body(kMaxListingBytes);
  const auto response = client->send_streaming(request, body.sink());
  if (body.overflowed()) return not_checked(source, "the update service's answer is too large to be a release listing");
  if (!response) return not_checked(source, "the update service could not be reached: " + response.error().text());
  if (response->status < 200 || response->status > 299) {
    return not_checked(source, "the update service answered with status " + std::to_string(response->status));
  }

  const auto releases = nlohmann::json::parse(body.text(), nullptr, /*allow_exceptions=*/false);
  if (!releases.is_array()) return not_checked(source, "the update service's answer is not a list of releases");
  // A listing without a published release was read: there is simply nothing newer.
  const nlohmann::json* chosen = newest_published(releases);
  if (!chosen) return fallback(source);

  UpdateInfo info = fallback(source);
  if (const auto* tag = text_field(*chosen, "tag_name"); tag && !tag->get_ref<const std::string&>().empty())
    info.latest_version = tag->get<std::string>();
  // The page is opened for the user: only a web address may take the releases page's place.
  if (const auto* page = text_field(*chosen, "html_url"); page && is_web_url(page->get_ref<const std::string&>())) {
    info.url = page->get<std::string>();
  }
  info.update_available = is_newer_version(parse_version(info.latest_version.value_or("")),
                                           parse_version(kCurrentVersion));
  return info;
}

UpdateInfo check_for_update() { return check_for_update(release_source_from_environment()); }

}  // namespace tessak
