#pragma once

// A fake AI provider on 127.0.0.1 for test hosts: it records every request and answers with
// the function the test gives it.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/loopback_server.hpp"
#include "support/temp_dir.hpp"

namespace tessak::testing {

struct RecordedRequest {
  std::string method;
  std::string path;
  httplib::Headers headers;
  std::string body;

  std::string header(const char* name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? "(none)" : it->second;
  }
  nlohmann::ordered_json json() const { return nlohmann::ordered_json::parse(body); }
};

class FakeProvider {
 public:
  using Answer = std::function<void(const httplib::Request&, httplib::Response&)>;

  explicit FakeProvider(Answer answer) : answer_(std::move(answer)) {
    const auto handle = [this](const httplib::Request& request, httplib::Response& response) {
      {
        std::lock_guard lock(mutex_);
        seen_.push_back({request.method, request.path, request.headers, request.body});
      }
      answer_(request, response);
    };
    server_.http.Post(".*", handle);
    server_.http.Get(".*", handle);
    server_.start();
  }
  // The server's threads stop before the requests they record go away.
  ~FakeProvider() { server_.stop(); }

  std::string url() const { return server_.url(); }
  int port() const { return server_.port(); }
  std::vector<RecordedRequest> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  RecordedRequest last() {
    std::lock_guard lock(mutex_);
    return seen_.empty() ? RecordedRequest{} : seen_.back();
  }

 private:
  Answer answer_;
  LoopbackServer server_;
  std::mutex mutex_;
  std::vector<RecordedRequest> seen_;
};

// An isolated test host whose Anthropic and NVIDIA NIM endpoints are the fake provider.
inline std::vector<std::string> provider_environment(const TempDir& dir, const FakeProvider& provider) {
  auto env = isolated_environment(dir);
  env.push_back("TESSAK_ANTHROPIC_API_URL=" + provider.url());
  env.push_back("TESSAK_NVIDIA_NIM_API_URL=" + provider.url() + "/nim/v1");
  return env;
}

}  // namespace tessak::testing
