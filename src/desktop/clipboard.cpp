/*
 * Turns a page's request into a delayed clipboard clear that happens only if the clipboard is
 * unchanged, and reads clipboard text for the page, both through GTK's non-blocking clipboard
 * requests. clipboard_clear_from_json checks the digest and the wait before clear_clipboard_later
 * puts the request on the heap. Ownership of the request passes from the timeout to the text
 * request and ends in clear_when_unchanged, which frees it whatever the clipboard holds.
 */
#include "desktop/clipboard.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "desktop/gobject_ptr.hpp"

namespace tessak::desktop {
namespace {

// SHA-256 is 32 bytes, so its hex form is 64 characters.
constexpr std::size_t kDigestLength = 64;
// A page asking for more than this has no business with the clipboard.
constexpr std::int64_t kLongestDelayMs = 10 * 60 * 1000;

bool is_lower_hex(const std::string& text) {
  return std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Owns the request from here on, so it is freed even when the clipboard holds no text; the
// clipboard is emptied only when its current text hashes to the same digest.
void clear_when_unchanged(GtkClipboard* clipboard, const gchar* text, gpointer data) {
  const std::unique_ptr<ClipboardClear> request(static_cast<ClipboardClear*>(data));
  if (text == nullptr) return;
  const GCharPtr digest(g_compute_checksum_for_string(G_CHECKSUM_SHA256, text, -1));
  if (digest && request->digest == digest.get()) gtk_clipboard_set_text(clipboard, "", 0);
}

}  // namespace

Result<ClipboardClear> clipboard_clear_from_json(const nlohmann::json& args) {
  const auto digest = args.find("digest");
  const auto after = args.find("afterMs");
  if (digest == args.end() || !digest->is_string() || after == args.end() || !after->is_number_integer())
    return fail(AppError::other("clearing the clipboard needs a digest and a wait"));
  ClipboardClear request{digest->get<std::string>(), std::chrono::milliseconds(after->get<std::int64_t>())};
  if (request.digest.size() != kDigestLength || !is_lower_hex(request.digest))
    return fail(AppError::other("the clipboard digest must be a SHA-256 digest in hex"));
  // Accepts 0 up to 600000 ms (ten minutes); a wait of zero fires as soon as the main loop runs
  // the timeout.
  if (request.delay.count() < 0 || request.delay.count() > kLongestDelayMs)
    return fail(AppError::other("the clipboard wait is out of range"));
  return request;
}

void clear_clipboard_later(ClipboardClear request) {
  auto* pending = new ClipboardClear(std::move(request));
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(pending->delay.count()),
      [](gpointer data) -> gboolean {
        // The text is asked for without blocking; its answer takes the request over.
        gtk_clipboard_request_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), &clear_when_unchanged, data);
        return G_SOURCE_REMOVE;
      },
      pending, nullptr);
}

void read_clipboard_text(std::function<void(std::optional<std::string>)> done) {
  using Done = std::function<void(std::optional<std::string>)>;
  gtk_clipboard_request_text(
      gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
      [](GtkClipboard*, const gchar* text, gpointer data) {
        // Takes back the callback allocated below, so it is freed after its single call.
        const std::unique_ptr<Done> reply(static_cast<Done*>(data));
        (*reply)(text == nullptr ? std::nullopt : std::optional<std::string>(text));
      },
      new Done(std::move(done)));
}

}  // namespace tessak::desktop
