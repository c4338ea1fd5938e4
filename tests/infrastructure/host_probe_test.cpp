// tessak-label: threaded

#include "infrastructure/host_probe.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "common/unique_fd.hpp"
#include "support/scoped_env.hpp"

namespace tessak {
namespace {

// A TCP socket listening on the loopback address of `family`; never accepts.
struct Listener {
  // Owns the listening socket, and the port is freed when this is destroyed.
  UniqueFd fd;
  // Host byte order, read back after the kernel picks the port.
  std::uint16_t port = 0;
};

// The address is zeroed, so bind asks for port 0 and the kernel picks a free one, which
// getsockname reads back. Any failing step gives nullopt, which the IPv6 test treats as no IPv6
// loopback.
std::optional<Listener> listen_on(int family, int backlog) {
  UniqueFd fd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return std::nullopt;
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (family == AF_INET) {
    auto* address = reinterpret_cast<sockaddr_in*>(&storage);
    address->sin_family = AF_INET;
    address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof(sockaddr_in);
  } else {
    auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
    address->sin6_family = AF_INET6;
    address->sin6_addr = in6addr_loopback;
    length = sizeof(sockaddr_in6);
  }
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&storage), length) != 0) return std::nullopt;
  if (::listen(fd.get(), backlog) != 0) return std::nullopt;
  if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&storage), &length) != 0) return std::nullopt;
  const auto port = family == AF_INET ? reinterpret_cast<sockaddr_in*>(&storage)->sin_port
                                      : reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port;
  return Listener{std::move(fd), ntohs(port)};
}

// A port on 127.0.0.1 that nothing listens on.
std::uint16_t closed_port() {
  // The listener closes when this returns, so the port had a listener a moment ago and has none
  // now. Port 1 is used if binding fails.
  const auto listener = listen_on(AF_INET, 1);
  return listener ? listener->port : 1;
}

// The listener never calls accept, yet the kernel completes the handshake into its backlog of 16.
// The probe therefore connects and must report online with a latency under 2000 ms. latencyMs
// appears in the JSON only then.
TEST(HostProbe, ListenerThatNeverAcceptsIsOnlineWithItsLatency) {
  const auto listener = listen_on(AF_INET, 16);
  ASSERT_TRUE(listener);
  for (const char* host : {"127.0.0.1", "localhost"}) {
    const auto result = probe_host(host, listener->port);
    EXPECT_TRUE(result.online) << host;
    ASSERT_TRUE(result.latency_ms) << host;
    EXPECT_LT(*result.latency_ms, 2000u) << host;
    const auto json = json::write(result);
    EXPECT_EQ(json.dump(), "{\"online\":true,\"latencyMs\":" + std::to_string(*result.latency_ms) + "}");
  }
}

// 0.0.0.0 reaches a 127.0.0.1 listener on Linux without being a loopback address.
TEST(HostProbe, LoopbackOnlySwitchLeavesEveryOtherAddressOffline) {
  const auto listener = listen_on(AF_INET, 16);
  ASSERT_TRUE(listener);
  tessak::testing::ScopedEnv env;
  env.unset("TESSAK_LOOPBACK_ONLY");
  ASSERT_TRUE(probe_host("0.0.0.0", listener->port).online) << "0.0.0.0 does not reach 127.0.0.1 here";
  env.set("TESSAK_LOOPBACK_ONLY", "1");
  for (const char* host : {"0.0.0.0", "example.invalid", "192.0.2.1"}) {
    EXPECT_FALSE(probe_host(host, listener->port).online) << host;
  }
  for (const char* host : {"127.0.0.1", "localhost"}) EXPECT_TRUE(probe_host(host, listener->port).online) << host;
}

TEST(HostProbe, Ipv6LoopbackIsProbedDirectly) {
  const auto listener = listen_on(AF_INET6, 16);
  // Skips the test when binding to ::1 fails.
  if (!listener) GTEST_SKIP() << "no IPv6 loopback here";
  EXPECT_TRUE(probe_host("::1", listener->port).online);
  EXPECT_FALSE(probe_host("::1", closed_port()).online);
}

TEST(HostProbe, RefusedAndUnusableTargetsAreOfflineWithoutLatency) {
  const auto listener = listen_on(AF_INET, 16);
  ASSERT_TRUE(listener);
  struct Case {
    const char* name;
    std::string host;
    std::uint16_t port;
  };
  // The host with a NUL is 18 bytes. The probe must refuse it rather than connect to its first 9
  // bytes, 127.0.0.1. Port 0 and an empty host are refused too, and none of these cases carries a
  // latency.
  const Case cases[] = {
      {"closed port", "127.0.0.1", closed_port()},
      {"port 0", "127.0.0.1", 0},
      {"NUL cutting the host short", std::string("127.0.0.1\0.example", 18), listener->port},
      {"empty host", "", listener->port},
  };
  for (const auto& c : cases) {
    const auto result = probe_host(c.host, c.port);
    EXPECT_FALSE(result.online) << c.name;
    EXPECT_FALSE(result.latency_ms) << c.name;
    EXPECT_EQ(json::write(result).dump(), "{\"online\":false}") << c.name;
  }
}

TEST(HostProbe, SilentPortIsOfflineAfterTheAttemptLimit) {
  // With its one-connection queue filled, the listener drops further handshakes unanswered.
  const auto listener = listen_on(AF_INET, 0);
  ASSERT_TRUE(listener);
  UniqueFd filler(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(listener->port);
  // The filler connection takes the listener's only queue slot before the probe starts.
  ASSERT_EQ(::connect(filler.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  // Waiting at least 1900 ms shows the probe kept trying until its limit rather than giving up at
  // once. A stack that still completes the handshake skips the test.
  const auto started = std::chrono::steady_clock::now();
  const auto result = probe_host("127.0.0.1", listener->port);
  const auto waited = std::chrono::steady_clock::now() - started;
  if (result.online) GTEST_SKIP() << "this network stack completes handshakes beyond the queue";
  EXPECT_FALSE(result.latency_ms);
  EXPECT_GE(waited, std::chrono::milliseconds(1900));
}

}  // namespace
}  // namespace tessak
