#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/error.hpp"

// The system clipboard as the window's own (GTK) clipboard sees it, for what the page cannot do
// through the web view: read what another program copied (the web view refuses the page's own
// clipboard reads outside a paste event), and clear a copied secret later.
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

// Asks for the clipboard's text, whichever program put it there, without blocking; `done` gets
// it on the main loop, or nothing when the clipboard holds no text (or its owner gave none).
void read_clipboard_text(std::function<void(std::optional<std::string>)> done);

}  // namespace tessak::desktop
