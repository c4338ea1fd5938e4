#include "desktop/page_events.hpp"

#include <fmt/format.h>

#include "desktop/bridge_script.hpp"
#include "desktop/gobject_ptr.hpp"
#include "desktop/json_text.hpp"

namespace tessak::shell {

void PageEventSink::emit(std::string name, nlohmann::ordered_json payload) {
  std::string text = compact_json(payload);
  std::lock_guard lock(mutex_);
  queue_.emplace_back(std::move(name), std::move(text));
  if (drain_scheduled_) return;
  drain_scheduled_ = true;
  run_on_main_loop([this] { drain(); });
}

void PageEventSink::drain() {
  std::deque<std::pair<std::string, std::string>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(queue_);
    drain_scheduled_ = false;
  }
  if (!view_) return;
  static const std::string body = fmt::format("return window.{}.deliver(n, p);", kBridgeGlobal);
  for (auto& [name, payload] : batch) {
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert_value(&arguments, "n", g_variant_new_string(name.c_str()));
    g_variant_dict_insert_value(&arguments, "p", g_variant_new_string(payload.c_str()));
    // Each call is queued to the web process in order; a page without listeners (or one
    // that is still loading) simply drops the event.
    webkit_web_view_call_async_javascript_function(view_, body.c_str(), -1,
                                                   g_variant_dict_end(&arguments), nullptr,
                                                   nullptr, nullptr, nullptr, nullptr);
  }
}

}  // namespace tessak::shell
