/*
 * Checks each page message against the per-run key, routes it to the command or shell handler, and
 * carries the eventual answer back to the page. handle checks the [key, name, args] array and
 * wraps the WebKit reply in a shared PendingReply through make_reply_sink. It passes that sink
 * inside the CommandCall, so it may be copied and called from any thread, while every touch of the
 * WebKit reply is posted to the main loop. The first answer to reach the sink wins, so the
 * bridge's own fallback errors never replace a handler's answer.
 */
#include "desktop/command_bridge.hpp"

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "common/contained.hpp"
#include "common/crypto/constant_time.hpp"
#include "desktop/bridge_script.hpp"
#include "desktop/gobject_ptr.hpp"
#include "desktop/json_text.hpp"

namespace tessak::desktop {
namespace {

// Yields nothing when the element is missing, is not a string, or cannot be converted, and handle
// treats all three as a refusal.
std::optional<std::string> string_at(JSCValue* array, unsigned index) {
  GObjectPtr<JSCValue> item(jsc_value_object_get_property_at_index(array, index));
  if (!item || !jsc_value_is_string(item.get())) return std::nullopt;
  GCharPtr text(jsc_value_to_string(item.get()));
  if (!text) return std::nullopt;
  return std::string(text.get());
}

// One outstanding answer to the page. The reply and its script context may only be touched
// on the main loop, so every use, the release included, is posted there.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(static_cast<JSCContext*>(g_object_ref(context))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // A reply that was never sent still holds both references; they are only released, on the main
  // loop.
  ~PendingReply() {
    if (!sent_.load()) release(reply_, context_);
  }

  void send(bool ok, std::string json_text) {
    // exchange lets only the first caller send, even when two threads race; later calls return
    // without effect.
    if (sent_.exchange(true)) return;
    run_on_main_loop([reply = reply_, context = context_, ok, text = std::move(json_text)] {
      // Prefixes the JSON with + for success or - for failure; for example, ok with null reaches
      // the page as +null.
      const std::string framed = (ok ? "+" : "-") + text;
      GObjectPtr<JSCValue> value(jsc_value_new_string_from_bytes(
          context, GBytesPtr(g_bytes_new(framed.data(), framed.size())).get()));
      webkit_script_message_reply_return_value(reply, value.get());
      // Sending uses up both references, which is why the destructor skips release once sent_ is
      // set.
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

 private:
  struct GBytesUnref {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
  };
  using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

  static void release(WebKitScriptMessageReply* reply, JSCContext* context) {
    run_on_main_loop([reply, context] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> sent_{false};
};

ReplySink make_reply_sink(WebKitScriptMessageReply* reply, JSCContext* context) {
  auto pending = std::make_shared<PendingReply>(reply, context);
  return [pending](bool ok, std::string json_text) { pending->send(ok, std::move(json_text)); };
}

}  // namespace

CommandBridge::CommandBridge(std::string key, CommandHandler commands, CommandHandler shell_calls)
    : key_(std::move(key)), commands_(std::move(commands)), shell_calls_(std::move(shell_calls)) {}

void CommandBridge::install(WebKitUserContentManager* content_manager) {
  const std::string name(kBridgeHandlerName);
  g_signal_connect(content_manager, fmt::format("script-message-with-reply-received::{}", name).c_str(),
                   G_CALLBACK(&CommandBridge::on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_manager,
                                                                         name.c_str(), nullptr);
}

gboolean CommandBridge::on_message(WebKitUserContentManager*, JSCValue* message,
                                   WebKitScriptMessageReply* reply, gpointer self) {
  bool handled = true;
  // Any exception from handle stays inside run_contained; handled then remains true.
  run_contained("the command bridge", [&] { handled = static_cast<CommandBridge*>(self)->handle(message, reply); });
  return handled ? TRUE : FALSE;
}

bool CommandBridge::handle(JSCValue* message, WebKitScriptMessageReply* reply) {
  // Anything but [key, name, args] with the right key is refused before it reaches a
  // command or the shell.
  const auto refuse = [reply] {
    webkit_script_message_reply_return_error_message(reply, "call refused: missing or wrong bridge key");
    return true;
  };
  if (!jsc_value_is_array(message)) return refuse();
  const auto key = string_at(message, 0);
  // Compared in constant time, so the check takes the same time however much of the key matched.
  if (!key || !equal_constant_time(*key, key_)) return refuse();
  auto name = string_at(message, 1);
  auto args = string_at(message, 2);
  if (!name || !args) return refuse();

  // Made before dispatch so this function keeps its own copy of the sink for the fallback answers
  // below.
  ReplySink sink = make_reply_sink(reply, jsc_value_get_context(message));
  const bool shell_call = name->starts_with(kShellCallPrefix);
  CommandCall call{*name, std::move(*args), sink};
  bool known = true;
  const bool contained = !run_contained("the command bridge", [&] {
    known = shell_call ? shell_calls_(std::move(call)) : commands_(std::move(call));
  });
  // The sink answers once: a call already answered keeps its answer.
  if (contained) sink(false, json_string(fmt::format("command {} failed", *name)));
  // A handler that returns false has not claimed the call, so the page learns the name is unknown.
  if (!known) sink(false, json_string(fmt::format("Command {} not found", *name)));
  return true;
}

}  // namespace tessak::desktop
