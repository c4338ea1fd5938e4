#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/event_sink.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace tessak::testing {

// Generous: it only guards against a hang; every wait normally ends as soon as its event is in.
constexpr auto kEventTimeout = std::chrono::seconds(20);

struct RecordedEvent {
  std::string name;
  nlohmann::ordered_json payload;
};

// Keeps every event and lets a test wait for a condition over them.
class CollectingEventSink final : public EventSink {
 public:
  void emit(std::string name, nlohmann::ordered_json payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::move(name), std::move(payload)});
    changed_.notify_all();
  }

  std::vector<RecordedEvent> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::size_t size() {
    std::lock_guard lock(mutex_);
    return events_.size();
  }

  // True once `condition` holds over the events; false when the guard time ran out.
  bool wait_until(const std::function<bool(const std::vector<RecordedEvent>&)>& condition) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kEventTimeout, [&] { return condition(events_); });
  }

  // The output of `session_id` from event index `from` on, joined.
  static std::string output_of(const std::vector<RecordedEvent>& events, const std::string& session_id,
                               std::size_t from = 0) {
    std::string text;
    for (std::size_t i = from; i < events.size(); ++i) {
      if (events[i].name == "pty://output" && events[i].payload["sessionId"] == session_id) {
        text += events[i].payload["data"].get<std::string>();
      }
    }
    return text;
  }
  static std::size_t exits_of(const std::vector<RecordedEvent>& events, const std::string& session_id) {
    std::size_t count = 0;
    for (const auto& event : events) {
      if (event.name == "pty://exit" && event.payload["sessionId"] == session_id) ++count;
    }
    return count;
  }

  bool wait_for_output(const std::string& session_id, const std::string& text, std::size_t from = 0) {
    return wait_until([&](const auto& events) { return output_of(events, session_id, from).find(text) != std::string::npos; });
  }
  bool wait_for_exits(const std::string& session_id, std::size_t count) {
    return wait_until([&](const auto& events) { return exits_of(events, session_id) >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<RecordedEvent> events_;
};

// Writes an executable script under `dir`.
inline std::filesystem::path write_script(const TempDir& dir, const std::string& relative, const std::string& body) {
  const auto file = dir.path() / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << body;
  ::chmod(file.c_str(), 0755);
  return file;
}

// True once no process `pid` exists any more (reaped, not merely a zombie).
inline bool wait_until_gone(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + kEventTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    ::usleep(2000);
  }
  return false;
}

// True once `pid` is stopped by a signal.
inline bool wait_until_stopped(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + kEventTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const auto close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T') return true;
    ::usleep(2000);
  }
  return false;
}

// True once `pid` has died: gone, or a zombie left for its new parent to reap.
inline bool wait_until_dead(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + kEventTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const auto close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') return true;
    ::usleep(2000);
  }
  return false;
}

// Split at NUL bytes: the argument lists the fake programs record.
inline std::vector<std::vector<std::string>> read_recorded_calls(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::vector<std::string>> calls;
  std::vector<std::string> current;
  std::string word;
  for (const char c : content) {
    if (c != '\0') {
      word += c;
      continue;
    }
    if (word == "--end-of-call--") {
      calls.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(word);
    }
    word.clear();
  }
  return calls;
}

// A fake program that records its arguments (and KUBECONFIG) as NUL-separated words.
inline std::string recording_script(const std::filesystem::path& log, const std::string& then = "") {
  return "#!/bin/sh\nprintf '%s\\0' \"$@\" \"KUBECONFIG=${KUBECONFIG-}\" --end-of-call-- >> '" + log.string() +
         "'\n" + then;
}

}  // namespace tessak::testing
