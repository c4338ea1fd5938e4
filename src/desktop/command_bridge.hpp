#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "commands/command_call.hpp"

namespace tessak::desktop {

// Takes a command call from the page; false when no command of that name exists.
using CommandHandler = std::function<bool(CommandCall)>;

// Receives the page's calls on the bridge's message handler. A call is processed only when it
// carries the per-run key; names with the shell prefix go to `shell_calls`, every other name
// to `commands`. Replies may come from any thread and reach the page as JSON text.
class CommandBridge {
 public:
  CommandBridge(std::string key, CommandHandler commands, CommandHandler shell_calls);
  CommandBridge(const CommandBridge&) = delete;
  CommandBridge& operator=(const CommandBridge&) = delete;

  // Registers the message handler; call before the page loads.
  void install(WebKitUserContentManager* content_manager);

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);
  bool handle(JSCValue* message, WebKitScriptMessageReply* reply);

  std::string key_;
  CommandHandler commands_;
  CommandHandler shell_calls_;
};

}  // namespace tessak::desktop
