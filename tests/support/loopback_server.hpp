#pragma once

#include <chrono>
#include <string>
#include <thread>

#include <httplib.h>

namespace tessak::testing {

// An HTTP server on 127.0.0.1 for fake peers: routes are added to `http` before start().
class LoopbackServer {
 public:
  LoopbackServer() = default;
  ~LoopbackServer() { stop(); }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Binds a free port and serves on a thread of its own; false when no port could be bound.
  bool start() {
    port_ = http.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
    thread_ = std::thread([this] { http.listen_after_bind(); });
    while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  }

  void stop() {
    if (!thread_.joinable()) return;
    http.stop();
    thread_.join();
  }

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  httplib::Server http;

 private:
  std::thread thread_;
  int port_ = 0;
};

}  // namespace tessak::testing
