#pragma once

// A relay for tests, on 127.0.0.1: stores envelopes, blobs and heads per workspace like a real
// relay would, checks the bearer token, records every request, and can be told to misbehave.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/loopback_server.hpp"

namespace tessak::testing {

class TestRelay {
 public:
  struct Request {
    std::string method;
    std::string path;  // with the query, as sent
    std::string authorization;
    std::string content_type;
    bool has_content_type = false;
    std::string body;
    std::vector<std::string> header_names;  // as received, lower-cased
  };
  struct Reply {
    int status = 200;
    std::string body;
    // Sent after `body` over and over, in chunks that announce no length, until the whole
    // answer has this many bytes: a hostile relay's endless answer.
    std::string repeated;
    std::size_t total_bytes = 0;
  };
  // The operation of a request as the client labels it: "list changes", "get change",
  // "post change", "get object", "put object", "put head", "version".
  using Hook = std::function<std::optional<Reply>(const std::string& label, const Request&)>;

  explicit TestRelay(std::string token = "secret-token") : token_(std::move(token)) {
    // Without this every answer with a body waits for the client's delayed ACK (~40 ms), which
    // would be all that a benchmark through this relay measures.
    server_.http.set_tcp_nodelay(true);
    // Every request is recorded, also those that match no route.
    server_.http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      std::lock_guard lock(mutex_);
      requests_.push_back(seen(req));
      return httplib::Server::HandlerResponse::Unhandled;
    });
    server_.http.Get(R"(/v1/version)", [this](const httplib::Request& req, httplib::Response& res) {
      handle("version", req, res, [&] { return Reply{200, version_body}; });
    });
    server_.http.Get(R"(/v1/workspaces/([^/]+)/changes)", [this](const httplib::Request& req, httplib::Response& res) {
      handle("list changes", req, res, [&] { return list(req.matches[1], req); });
    });
    server_.http.Get(R"(/v1/workspaces/([^/]+)/changes/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      handle("get change", req, res, [&] { return get_change(req.matches[1], req.matches[2]); });
    });
    server_.http.Post(R"(/v1/workspaces/([^/]+)/changes)", [this](const httplib::Request& req, httplib::Response& res) {
      handle("post change", req, res, [&] { return post_change(req.matches[1], req.body); });
    });
    server_.http.Get(R"(/v1/workspaces/([^/]+)/objects/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      handle("get object", req, res, [&] {
        const auto& objects = workspaces_[req.matches[1]].objects;
        const auto found = objects.find(req.matches[2]);
        return found == objects.end() ? Reply{404, "{}"} : Reply{200, found->second};
      });
    });
    server_.http.Put(R"(/v1/workspaces/([^/]+)/objects/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      handle("put object", req, res, [&] {
        workspaces_[req.matches[1]].objects[req.matches[2]] = req.body;
        return Reply{201, ""};
      });
    });
    server_.http.Put(R"(/v1/workspaces/([^/]+)/heads/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      handle("put head", req, res, [&] {
        if (refuse_heads) return Reply{409, ""};
        workspaces_[req.matches[1]].heads[req.matches[2]] = req.body;
        return Reply{200, ""};
      });
    });
    server_.start();
  }

  std::string url() const { return server_.url(); }

  // Answers every request of that label (or every request, for "*") with the status.
  void fail(const std::string& label, int status) {
    std::lock_guard lock(mutex_);
    failures_[label] = status;
  }
  // Answers the requests of that label normally `count` times, then with the status.
  void fail_after(const std::string& label, int count, int status) {
    std::lock_guard lock(mutex_);
    delayed_failures_[label] = {count, status};
  }
  void clear_failures() {
    std::lock_guard lock(mutex_);
    failures_.clear();
    delayed_failures_.clear();
  }
  // Runs before the relay's own handling; an answer replaces it.
  void set_hook(Hook hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
  }

  std::vector<Request> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  void clear_requests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
  }
  std::vector<std::string> request_lines() {
    std::vector<std::string> out;
    for (const auto& r : requests()) out.push_back(r.method + " " + r.path);
    return out;
  }

  // The stored relay content of a workspace.
  struct Store {
    std::vector<std::pair<std::string, std::string>> changes;  // id, envelope
    std::map<std::string, std::string> objects;
    std::map<std::string, std::string> heads;
  };
  Store store(const std::string& workspace_id) {
    std::lock_guard lock(mutex_);
    return workspaces_[workspace_id];
  }
  void replace_store(const std::string& workspace_id, Store store) {
    std::lock_guard lock(mutex_);
    workspaces_[workspace_id] = std::move(store);
  }

  std::atomic<bool> refuse_heads = false;
  std::string version_body = R"({"protocol":"tessak.relay","version":"1.3.0"})";

 private:
  void handle(const std::string& label, const httplib::Request& req, httplib::Response& res,
              const std::function<Reply()>& normal) {
    std::unique_lock lock(mutex_);
    const Request request = seen(req);
    // The routing reads the body after the pre-routing record was made; requests come one at a
    // time, so the last record is this one.
    if (!requests_.empty()) requests_.back().body = req.body;
    std::optional<Reply> reply;
    if (hook_) {
      auto hook = hook_;
      lock.unlock();
      reply = hook(label, request);
      lock.lock();
    }
    if (!reply && label != "version" && request.authorization != "Bearer " + token_) reply = Reply{401, ""};
    if (!reply) {
      if (auto f = failures_.find(label); f != failures_.end()) reply = Reply{f->second, ""};
      else if (auto all = failures_.find("*"); all != failures_.end()) reply = Reply{all->second, ""};
    }
    if (!reply) {
      if (auto d = delayed_failures_.find(label); d != delayed_failures_.end()) {
        if (d->second.first == 0) reply = Reply{d->second.second, ""};
        else --d->second.first;
      }
    }
    if (!reply) reply = normal();
    res.status = reply->status;
    if (!reply->repeated.empty()) {
      res.set_chunked_content_provider("application/json", [r = *reply](size_t offset, httplib::DataSink& sink) {
        if (offset >= r.total_bytes) {
          sink.done();
          return true;
        }
        if (offset == 0 && !r.body.empty()) return sink.write(r.body.data(), r.body.size());
        return sink.write(r.repeated.data(), r.repeated.size());
      });
      return;
    }
    res.set_content(reply->body, "application/json");
  }

  static Request seen(const httplib::Request& req) {
    std::vector<std::string> names;
    for (const auto& [name, value] : req.headers) {
      std::string lower = name;
      std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
      // cpp-httplib adds these itself on the way in.
      if (lower != "remote_addr" && lower != "remote_port" && lower != "local_addr" && lower != "local_port")
        names.push_back(lower);
    }
    std::ranges::sort(names);
    return {req.method,
            req.target,
            req.get_header_value("Authorization"),
            req.get_header_value("Content-Type"),
            req.has_header("Content-Type"),
            req.body,
            std::move(names)};
  }

  Reply list(const std::string& workspace, const httplib::Request& req) {
    const auto& changes = workspaces_[workspace].changes;
    auto from = changes.begin();
    if (req.has_param("since")) {
      const auto since = req.get_param_value("since");
      const auto at = std::find_if(changes.begin(), changes.end(), [&](const auto& c) { return c.first == since; });
      if (at != changes.end()) from = std::next(at);
    }
    nlohmann::json ids = nlohmann::json::array();
    for (auto it = from; it != changes.end(); ++it) ids.push_back(it->first);
    return {200, nlohmann::json{{"changes", ids}}.dump()};
  }

  Reply get_change(const std::string& workspace, const std::string& id) {
    for (const auto& [stored_id, envelope] : workspaces_[workspace].changes) {
      if (stored_id == id) return {200, envelope};
    }
    return {404, "{}"};
  }

  Reply post_change(const std::string& workspace, const std::string& body) {
    const auto parsed = nlohmann::json::parse(body, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("changeId") || !parsed["changeId"].is_string()) return {400, ""};
    const std::string id = parsed["changeId"];
    auto& changes = workspaces_[workspace].changes;
    if (std::none_of(changes.begin(), changes.end(), [&](const auto& c) { return c.first == id; }))
      changes.emplace_back(id, body);
    return {201, ""};
  }

  std::string token_;
  std::mutex mutex_;
  std::vector<Request> requests_;
  std::map<std::string, int> failures_;
  std::map<std::string, std::pair<int, int>> delayed_failures_;
  Hook hook_;
  std::map<std::string, Store> workspaces_;
  LoopbackServer server_;  // last: stopped first, before the state its handlers use
};

}  // namespace tessak::testing
