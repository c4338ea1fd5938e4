/*
 * Reads a provider profile from JSON: "kind" and "model" must be present, while "baseUrl" may be
 * absent.
 */
#include "ai/provider_config.hpp"

namespace tessak::json {

ReadResult<ProviderConfig> Reader<ProviderConfig>::read(const Value& value) {
  // The record is opened with these three names as its fields.
  static constexpr std::string_view fields[] = {"kind", "model", "baseUrl"};
  const auto r = TRY(RecordReader::open(value, "ProviderConfig", fields));
  ProviderConfig config;
  config.kind = TRY(r.required<std::string>("kind"));
  config.model = TRY(r.required<std::string>("model"));
  config.base_url = TRY(r.optional<std::string>("baseUrl"));
  return config;
}

}  // namespace tessak::json
