#pragma once

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>

#include "support/loopback_server.hpp"
#include "support/temp_dir.hpp"

namespace tessak::testing {

// An HTTPS server on 127.0.0.1 with a self-signed certificate made for it (by the openssl
// program); clients trust it through certificate_file(). Routes are added to `https()`
// before start().
class HttpsLoopbackServer {
 public:
  HttpsLoopbackServer() {
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                                " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                key_file() + "' -out '" + certificate_file() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) {
      server_ = std::make_unique<httplib::SSLServer>(certificate_file().c_str(), key_file().c_str());
    }
  }
  ~HttpsLoopbackServer() { stop(); }
  HttpsLoopbackServer(const HttpsLoopbackServer&) = delete;
  HttpsLoopbackServer& operator=(const HttpsLoopbackServer&) = delete;

  // False when no certificate could be made; routes go nowhere then.
  bool ready() const { return server_ && server_->is_valid(); }
  httplib::Server& https() { return ready() ? *server_ : unused_; }

  bool start() {
    if (!ready()) return false;
    serve_a_first_request_once();
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  }

  void stop() {
    if (!thread_.joinable()) return;
    server_->stop();
    thread_.join();
  }

  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_); }
  std::string certificate_file() const { return (folder_.path() / "server.pem").string(); }

 private:
  std::string key_file() const { return (folder_.path() / "server.key").string(); }

  TempDir folder_;
  std::unique_ptr<httplib::SSLServer> server_;
  httplib::Server unused_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace tessak::testing
