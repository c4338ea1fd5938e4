#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include "common/event_sink.hpp"

namespace tessak::shell {

// Delivers events to the page's listeners. `emit` may be called from any thread; events are
// queued and drained in order by one callback on the main loop, which hands each to the
// bridge's fixed page function as arguments (the payload is never pasted into script text).
// Events emitted while no page is attached are dropped.
class PageEventSink final : public EventSink {
 public:
  PageEventSink() = default;
  PageEventSink(const PageEventSink&) = delete;
  PageEventSink& operator=(const PageEventSink&) = delete;

  // Main loop only.
  void attach(WebKitWebView* view) { view_ = view; }

  void emit(std::string name, nlohmann::ordered_json payload) override;

 private:
  void drain();

  WebKitWebView* view_ = nullptr;  // main loop only
  std::mutex mutex_;
  std::deque<std::pair<std::string, std::string>> queue_;  // name, payload JSON text
  bool drain_scheduled_ = false;
};

}  // namespace tessak::shell
