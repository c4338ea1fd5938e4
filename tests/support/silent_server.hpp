/*
 * A loopback TCP peer on a port the kernel chooses, with one thread in serve() that polls a stop
 * pipe, the listener and every accepted socket, and only ever reads. That thread updates requests_
 * and closed_ under mutex_ and wakes changed_, on which the two wait methods block. The destructor
 * writes to the stop pipe to end the thread before closing any socket.
 */
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessak::testing {

// A peer on 127.0.0.1 that accepts connections, reads whatever arrives and never answers: no
// status, no headers, no body. It notes when a client closes its side, so a test can see an
// abandoned request really let go of its connection.
class SilentServer {
 public:
  SilentServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 64);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    // The address was zeroed, so bind asked for port 0 and the kernel picked a free one;
    // getsockname reads back which.
    port_ = ntohs(address.sin_port);
    ::pipe2(stop_pipe_, O_CLOEXEC);
    thread_ = std::thread([this] { serve(); });
  }
  // The join comes before the sockets close because serve() is the only other user of peers_ and
  // of the listener.
  ~SilentServer() {
    ::write(stop_pipe_[1], "x", 1);
    thread_.join();
    for (const auto& peer : peers_) ::close(peer.fd);
    ::close(listener_);
    ::close(stop_pipe_[0]);
    ::close(stop_pipe_[1]);
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Waits until `count` requests have arrived whole (their header block at least).
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    // With a predicate, wait_for returns false only when the timeout passes and the count is still
    // short.
    return changed_.wait_for(lock, timeout, [&] { return requests_ >= count; });
  }
  // Waits until `count` clients have closed their connection.
  bool wait_for_closed(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return closed_ >= count; });
  }

 private:
  struct Peer {
    int fd;
    std::string received;
    bool counted = false;
    bool closed = false;
  };

  void serve() {
    for (;;) {
      std::vector<pollfd> fds{{stop_pipe_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
      // A closed peer keeps its slot so that fds[i] still matches peers_[i - 2]; poll skips an
      // entry whose descriptor is -1.
      for (const auto& peer : peers_) fds.push_back({peer.closed ? -1 : peer.fd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;
      // Any event on the stop pipe ends the thread, even when sockets are also ready.
      if (fds[0].revents) return;
      if (fds[1].revents & POLLIN) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        // A peer accepted here is not in this round's fds, so it is first polled on the next pass
        // of the loop.
        if (fd >= 0) peers_.push_back({fd, {}});
      }
      for (std::size_t i = 2; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        Peer& peer = peers_[i - 2];
        char buffer[4096];
        const ssize_t n = ::recv(peer.fd, buffer, sizeof buffer, 0);
        std::lock_guard lock(mutex_);
        // recv gives 0 when the client closes its side; an error is counted as a close as well,
        // and that peer is never polled again.
        if (n <= 0) {
          peer.closed = true;
          ++closed_;
        } else {
          peer.received.append(buffer, static_cast<std::size_t>(n));
          // Each connection counts once, at its first blank line after the headers, so two
          // requests on one connection add only one to requests_.
          if (!peer.counted && peer.received.find("\r\n\r\n") != std::string::npos) {
            peer.counted = true;
            ++requests_;
          }
        }
        changed_.notify_all();
      }
    }
  }

  int listener_ = -1;
  int stop_pipe_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;
  std::vector<Peer> peers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t requests_ = 0;
  std::size_t closed_ = 0;
};

}  // namespace tessak::testing
