#pragma once

#include <webkit2/webkit2.h>

#include <mutex>
#include <string>

#include "common/event_batch.hpp"
#include "common/event_sink.hpp"
#include "common/flow_window.hpp"

namespace tessak::desktop {

// Delivers events to the page's listeners. `emit` may be called from any thread; events are
// queued and drained in order by one callback on the main loop, which hands the whole batch to
// the bridge's fixed page function as arguments (the payloads are never pasted into script
// text). A payload's `data` text (a terminal's output) travels beside the batch's JSON, in one
// string argument that holds the texts of the whole batch, so the page takes it in without it
// being escaped into JSON and parsed back; and consecutive pieces of one stream are joined into
// events of up to `EventBatch::kMaxJoinedBytes` on the way, so a flood reaches the page as a few
// large texts per session and call instead of a string per read that the pane must join again.
// The bytes of events queued or not yet taken in by the page count against a window;
// terminal readers wait in `wait_for_room` while it is full, so a flooding program is slowed
// down instead of filling memory. Events emitted while no page is attached are dropped.
class PageEventSink final : public EventSink {
 public:
  // Large batches are what make a flood fast (every page call has a fixed cost), and the pane's
  // writes into its emulator are as large as what it has at hand (Ctrl+C waits behind one of
  // them, which the pane bounds in time). What is on its way when the user presses Ctrl+C is
  // still shown before the rows stand still; measured, half a mebibyte did not stop a flood any
  // sooner, and it left the pane writing smaller parts, with more paints per byte.
  static constexpr std::size_t kWindowBytes = 1u << 20;
  // Page calls under way at once: the page has the next batch at hand when it finishes one,
  // and what arrives meanwhile waits here, so calls are few and large.
  static constexpr int kCallsUnderWay = 2;

  PageEventSink() = default;
  PageEventSink(const PageEventSink&) = delete;
  PageEventSink& operator=(const PageEventSink&) = delete;

  // Main loop only.
  void attach(WebKitWebView* view) { view_ = view; }

  void emit(std::string name, nlohmann::ordered_json payload) override;
  void wait_for_room(const std::function<bool()>& give_up) override;

 private:
  void drain();
  void delivered(std::size_t bytes);

  WebKitWebView* view_ = nullptr;  // main loop only
  int calls_under_way_ = 0;        // main loop only
  FlowWindow window_{kWindowBytes};
  std::mutex mutex_;
  // What the next drain delivers, and what it weighs against the window.
  EventBatch pending_;
  std::size_t batch_bytes_ = 0;
  bool drain_scheduled_ = false;  // a drain is posted, or one is owed when a call completes
};

}  // namespace tessak::desktop
