#pragma once

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "common/error.hpp"

namespace tessak::desktop {

// A copied secret to take off the clipboard later: the SHA-256 digest of the copied text (as
// lower-case hex), so that the secret itself never crosses the bridge again, and the wait.
struct ClipboardClear {
  std::string digest;
  std::chrono::milliseconds delay{0};
};

// Reads the page's {digest, afterMs}.
Result<ClipboardClear> clipboard_clear_from_json(const nlohmann::json& args);

// After the wait, empties the system clipboard through the window's own (GTK) clipboard, but
// only when it still holds the copied text: whatever the user copied since stays. The page
// cannot do this itself, as the web view refuses clipboard writes outside a user gesture.
void clear_clipboard_later(ClipboardClear request);

}  // namespace tessak::desktop
