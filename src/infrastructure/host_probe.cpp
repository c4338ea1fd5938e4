/*
 * Implements a TCP reachability check: resolve turns host and port into an address list, refusing
 * names that contain NUL and, under loopback_only(), names that are not loopback; probe_host tries
 * each address in turn, and connect_before runs a non-blocking connect bounded by a deadline. The
 * first address that connects gives the result and its latency; if none connects, the result is
 * offline.
 */
#include "infrastructure/host_probe.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>

#include "common/unique_fd.hpp"
#include "platform/network.hpp"

namespace tessak {

namespace {

using Clock = std::chrono::steady_clock;

// The limit applies to each address, not to the whole probe, so a name with three unreachable
// addresses can block for about six seconds.
constexpr auto kAttemptLimit = std::chrono::seconds(2);

// Lets the unique_ptr release getaddrinfo's list with freeaddrinfo.
struct AddressListDeleter {
  void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

AddressList resolve(std::string_view host, std::uint16_t port) {
  // A NUL would cut the name short and probe some other host.
  if (host.find('\0') != std::string_view::npos) return nullptr;
  // Only the name is checked here; probe_host also filters each resolved address.
  if (loopback_only() && !is_loopback_host(host)) return nullptr;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* list = nullptr;
  const std::string name(host);
  const std::string service = std::to_string(port);
  // Any resolver failure gives null, which probe_host reads as having no addresses.
  if (::getaddrinfo(name.c_str(), service.c_str(), &hints, &list) != 0) return nullptr;
  return AddressList(list);
}

// Formats the address as text and reuses is_loopback_host, so names and resolved addresses are
// judged by the same rule; families other than IPv4 and IPv6 never count as loopback.
bool is_loopback_address(const addrinfo& address) {
  char text[INET6_ADDRSTRLEN] = {0};
  if (address.ai_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address.ai_addr);
    return inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text) && is_loopback_host(text);
  }
  if (address.ai_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address.ai_addr);
    return inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text) && is_loopback_host(text);
  }
  return false;
}

// True when the connection completed before `deadline`.
bool connect_before(const addrinfo& address, Clock::time_point deadline) {
  // Nothing is ever written, so SIGPIPE cannot arise from this socket.
  UniqueFd socket_fd(::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol));
  if (!socket_fd) return false;
  if (::connect(socket_fd.get(), address.ai_addr, address.ai_addrlen) == 0) return true;
  if (errno != EINPROGRESS) return false;

  while (true) {
    // Rounded up, so a deadline a fraction of a millisecond away still waits 1 ms instead of 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{socket_fd.get(), POLLOUT, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 1)));
    // After a signal, the wait restarts with the time left recomputed.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    // A writable socket only means the connect finished; SO_ERROR holds the outcome, such as
    // ECONNREFUSED.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket_fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
    return error == 0;
  }
}

}  // namespace

PingResult probe_host(std::string_view host, std::uint16_t port) {
  const AddressList addresses = resolve(host, port);
  // A null list from resolve ends the loop at once, so the result is offline.
  for (const addrinfo* address = addresses.get(); address != nullptr; address = address->ai_next) {
    if (loopback_only() && !is_loopback_address(*address)) continue;
    const auto started = Clock::now();
    // Each attempt gets its own deadline, measured from its own start.
    const bool connected = connect_before(*address, started + kAttemptLimit);
    if (connected) {
      // Taken after the socket is closed: the latency covers creating and closing it too.
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
      return PingResult{true, static_cast<std::uint64_t>(elapsed.count())};
    }
  }
  return PingResult{};
}

}  // namespace tessak
