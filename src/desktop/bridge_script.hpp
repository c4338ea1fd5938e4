#pragma once

#include <string>
#include <string_view>

namespace tessak::desktop {

// Name of the web view's message handler that carries command calls.
inline constexpr std::string_view kBridgeHandlerName = "tessak";
// The page-side object the bridge script defines; events are delivered through its
// `deliver` function.
inline constexpr std::string_view kBridgeGlobal = "__TESSAK__";

// Prefix of the shell's own page interfaces (dialogs, opener, window); no command name can
// contain ":".
inline constexpr std::string_view kShellCallPrefix = "plugin:";

// The script injected into the app's pages before any page script runs. `key` is the per-run
// bridge key (hexadecimal): it stays inside the script's closure and goes with every call.
std::string bridge_script(std::string_view key);

// A fresh per-run key: 32 random bytes as hexadecimal.
std::string generate_bridge_key();

}  // namespace tessak::desktop
