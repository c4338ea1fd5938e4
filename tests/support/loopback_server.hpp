#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

namespace tessak::testing {

// cpp-httplib, built without ThreadSanitizer, makes function-local statics (the request methods
// it knows, among others) on the thread that serves a process's first request, behind guards that
// TSan cannot see: the thread of the next server that reads them is reported as racing with the
// first. A request served and finished before any server of the tests starts makes them, as TSan
// sees it, before every server thread that follows.
inline void serve_a_first_request_once() {
  static std::once_flag served;
  std::call_once(served, [] {
    httplib::Server server;
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) return;
    std::thread serving([&server] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    httplib::Client("127.0.0.1", port).Get("/");
    server.stop();
    serving.join();
  });
}

// An HTTP server on 127.0.0.1 for fake peers: routes are added to `http` before start().
class LoopbackServer {
 public:
  LoopbackServer() = default;
  ~LoopbackServer() { stop(); }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Binds a free port and serves on a thread of its own; false when no port could be bound.
  bool start() {
    serve_a_first_request_once();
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
