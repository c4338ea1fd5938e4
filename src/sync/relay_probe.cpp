/*
 * Checks a relay address before it is saved. relay_validate_config normalizes the URL and fetches
 * /v1/version without credentials and with a 5-second timeout. It keeps at most 64 KiB of the
 * answer and parses it as a protocol and version pair. relay_version_compatible then decides, from
 * the protocol name and the major version, whether the relay can be used.
 */
#include "sync/relay_probe.hpp"

#include <charconv>
#include <chrono>
#include <cstdint>

#include <fmt/format.h>

#include "platform/network.hpp"
#include "sync/relay_url.hpp"

namespace tessak {
namespace {

constexpr std::chrono::milliseconds kProbeTimeout{5'000};
constexpr std::size_t kMaxVersionDocumentBytes = std::size_t{64} << 10;

// The version document of a relay.
struct RelayVersion {
  std::string protocol;
  std::string version;
};

}  // namespace
}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<RelayVersion> {
  static constexpr auto record = describe_record<RelayVersion>(
      "RelayVersion", required("protocol", &RelayVersion::protocol), required("version", &RelayVersion::version));
};
}  // namespace tessak::json

namespace tessak {

bool relay_version_compatible(std::string_view protocol, std::string_view version) {
  if (protocol != "tessak.relay") return false;
  // The major part is everything before the first dot, or the whole string when there is no dot.
  // So "1.4.2" gives "1" and "10" gives "10".
  std::string_view major = version.substr(0, version.find('.'));
  // One leading plus sign is dropped because from_chars does not accept it, so "+1" is read as 1.
  if (major.starts_with('+')) major.remove_prefix(1);
  if (major.empty()) return false;
  std::uint32_t number = 0;
  const auto [end, error] = std::from_chars(major.data(), major.data() + major.size(), number);
  // The whole major part must be digits: "1a" stops early and fails. Leading zeros pass, so "01"
  // reads as 1.
  return error == std::errc() && end == major.data() + major.size() && number == 1;
}

Result<RelayCheck> relay_validate_config(std::string_view url) {
  const auto base = TRY(normalize_relay_url(url));
  auto http = TRY(HttpClient::create(HttpClientOptions{.timeout = kProbeTimeout}));
  // A version document is a few dozen bytes; a longer answer is not one.
  BoundedBody body(kMaxVersionDocumentBytes);
  const auto response = http.send_streaming(HttpRequest{.method = "GET", .url = base + "/v1/version"}, body.sink());
  // Overflow is checked before the request result, so a cut-off body is reported as no valid
  // version document whatever the transfer returned.
  if (body.overflowed()) return fail(AppError::network("relay did not return a valid version document"));
  if (!response) return fail(response.error());
  if (response->status < 200 || response->status > 299)
    return fail(AppError::network(fmt::format("relay returned HTTP {} for the version probe", response->status)));
  const auto document = json::read_text<RelayVersion>(body.text());
  if (!document) return fail(AppError::network("relay did not return a valid version document"));
  // reachable is always true here, because every case where the relay could not be reached
  // returned an error above.
  return RelayCheck{true, relay_version_compatible(document->protocol, document->version), document->protocol,
                    document->version};
}

}  // namespace tessak
