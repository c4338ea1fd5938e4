#include "desktop/page_events.hpp"

#include <fmt/format.h>

#include "common/contained.hpp"
#include "desktop/bridge_script.hpp"
#include "desktop/gobject_ptr.hpp"
#include "desktop/json_text.hpp"

namespace tessak::desktop {

namespace {

// What one script call carries back to its completion.
struct Delivery {
  PageEventSink* sink;
  std::size_t bytes;
};

}  // namespace

void PageEventSink::emit(std::string name, nlohmann::ordered_json payload) {
  const std::string entry = fmt::format("[{},{}]", json_string(name), compact_json(payload));
  window_.charge(entry.size());
  std::lock_guard lock(mutex_);
  batch_ += batch_.empty() ? "[" : ",";
  batch_ += entry;
  batch_bytes_ += entry.size();
  if (drain_scheduled_) return;
  drain_scheduled_ = true;
  run_on_main_loop([this] { drain(); });
}

void PageEventSink::delivered(std::size_t bytes) {
  --calls_under_way_;
  window_.release(bytes);
  {
    std::lock_guard lock(mutex_);
    if (!drain_scheduled_) return;
  }
  drain();
}

void PageEventSink::wait_for_room(const std::function<bool()>& give_up) { window_.wait_for_room(give_up); }

void PageEventSink::drain() {
  // The call that completes next drains what has gathered by then.
  if (view_ && calls_under_way_ >= kCallsUnderWay) return;
  std::string batch;
  std::size_t bytes = 0;
  {
    std::lock_guard lock(mutex_);
    batch.swap(batch_);
    std::swap(bytes, batch_bytes_);
    drain_scheduled_ = false;
  }
  if (batch.empty()) return;
  batch += "]";
  if (!view_) {
    window_.release(bytes);
    return;
  }
  static const std::string body = fmt::format("return window.{}.deliverAll(b);", kBridgeGlobal);
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert_value(&arguments, "b", g_variant_new_take_string(g_strndup(batch.data(), batch.size())));
  // One call per turn of the main loop, however many events arrived; calls reach the web
  // process in order, and a page without listeners (or one still loading) drops the events.
  // Held by a reference of our own: the call only reads its arguments, and a floating value
  // handed over would never be freed, keeping every batch of output in memory.
  GVariant* argument_dict = g_variant_ref_sink(g_variant_dict_end(&arguments));
  // The page answers once every listener has taken its event in (or failed, or the page went
  // away): in every case the bytes are no longer on their way.
  const auto completed = [](GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Delivery> delivery(static_cast<Delivery*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (value) g_object_unref(value);
    GErrorPtr owned(error);
    // A GLib frame lies below: the next drain's allocations must not unwind into it.
    run_contained("a page event delivery", [&] { delivery->sink->delivered(delivery->bytes); });
  };
  ++calls_under_way_;
  webkit_web_view_call_async_javascript_function(view_, body.c_str(), -1, argument_dict, nullptr, nullptr, nullptr,
                                                 completed, new Delivery{this, bytes});
  g_variant_unref(argument_dict);
}

}  // namespace tessak::desktop
