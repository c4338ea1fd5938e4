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

// Events that are pieces of one stream: consecutive ones whose other members are the same reach
// the page as one event, their texts joined. A session's reader never splits a character
// between two pieces, so the joined text reads as the pieces did one after the other.
bool is_stream_event(std::string_view name) { return name == "pty://output"; }

// A string value that owns its text, so that a large batch is not copied once more for GLib.
GVariant* string_variant(std::string text) {
  auto* owned = new std::string(std::move(text));
  // The size counts the terminating zero byte that GVariant expects of a string.
  return g_variant_new_from_data(
      G_VARIANT_TYPE_STRING, owned->c_str(), owned->size() + 1, FALSE,
      [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
}

}  // namespace

void PageEventSink::emit(std::string name, nlohmann::ordered_json payload) {
  std::optional<std::string> text;
  if (payload.is_object()) {
    const auto data = payload.find("data");
    // A GVariant string holds no NUL byte (one with it reads as empty, the whole batch's text
    // with it), so such a text stays inside the JSON, escaped, as every text once did.
    if (data != payload.end() && data->is_string() && data->get_ref<const std::string&>().find('\0') == std::string::npos) {
      text = std::move(data->get_ref<std::string&>());
      *data = nullptr;
    }
  }
  std::string head = fmt::format("[{},{}", json_string(name), compact_json(payload));
  const std::size_t bytes = head.size() + (text ? text->size() : 0);
  window_.charge(bytes);
  const bool stream = is_stream_event(name);
  std::lock_guard lock(mutex_);
  batch_bytes_ += bytes;
  pending_.add(std::move(head), std::move(text), stream);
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
  EventBatch events;
  std::size_t bytes = 0;
  {
    std::lock_guard lock(mutex_);
    std::swap(events, pending_);
    std::swap(bytes, batch_bytes_);
    drain_scheduled_ = false;
  }
  if (events.empty()) return;
  if (!view_) {
    window_.release(bytes);
    return;
  }
  static const std::string body = fmt::format("return window.{}.deliverAll(b, t);", kBridgeGlobal);
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert_value(&arguments, "b", string_variant(events.json()));
  g_variant_dict_insert_value(&arguments, "t", string_variant(std::move(events.text())));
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
