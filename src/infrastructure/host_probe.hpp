#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/json/record.hpp"

namespace tessak {

// Whether a TCP connection to the host's port succeeded, and how long it took.
struct PingResult {
  bool online = false;
  std::optional<std::uint64_t> latency_ms;  // only when online
};

// {"online":…,"latencyMs":…}, the latency left out when offline.
template <>
struct json::Describe<PingResult> {
  static constexpr auto record = json::describe_record<PingResult>(
      "PingResult", json::required("online", &PingResult::online),
      json::optional("latencyMs", &PingResult::latency_ms));
};

// Connects to each address of `host` in the resolver's order, at most 2 seconds each, and
// closes at once, sending nothing. Blocks; never fails: every failure reads as offline.
PingResult probe_host(std::string_view host, std::uint16_t port);

}  // namespace tessak
