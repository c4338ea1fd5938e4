/*
 * Decides what may be handed to the system's default handler and launches it through GIO.
 * `opener_uri` turns a target into a URI, or into an error, according to its OpenTarget.
 * `open_with_system` passes that URI to GIO's asynchronous launch. A refused target is reported to
 * `done` at once; otherwise `done` runs from GIO's completion.
 */
#include "desktop/opener.hpp"

#include <gio/gio.h>

#include <sys/stat.h>

#include <fmt/format.h>

#include "common/contained.hpp"
#include "desktop/gobject_ptr.hpp"

namespace tessak::desktop {
namespace {

bool has_scheme(std::string_view target, std::string_view scheme) {
  if (target.size() <= scheme.size() || target[scheme.size()] != ':') return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    if (g_ascii_tolower(target[i]) != scheme[i]) return false;
  }
  return true;
}

bool is_valid_uri(const std::string& text) {
  return g_uri_is_valid(text.c_str(), G_URI_FLAGS_NONE, nullptr);
}

}  // namespace

Result<std::string> opener_uri(std::string_view target, OpenTarget kind) {
  const std::string text(target);
  if (has_scheme(target, "http") || has_scheme(target, "https")) {
    // Also requiring "://" refuses forms such as "http:example".
    if (!target.contains("://") || !is_valid_uri(text))
      return fail(AppError::other(fmt::format("invalid URL: {}", text)));
    return text;
  }
  // Only a page opener gets past this point, and only with an absolute path.
  if (kind == OpenTarget::LinkClick) {
    if ((has_scheme(target, "mailto") || has_scheme(target, "tel")) && is_valid_uri(text))
      return text;
    return fail(AppError::other(fmt::format("not allowed to open {}", text)));
  }
  if (!target.starts_with('/'))
    return fail(AppError::other(fmt::format("not allowed to open {}", text)));
  struct stat info {};
  // The path must exist; stat's errno becomes the error.
  if (stat(text.c_str(), &info) != 0) return fail(app_error_from_errno(errno));
  GCharPtr uri(g_filename_to_uri(text.c_str(), nullptr, nullptr));
  if (!uri) return fail(AppError::other(fmt::format("invalid path: {}", text)));
  return std::string(uri.get());
}

void open_with_system(std::string_view target, OpenTarget kind,
                      std::function<void(Status)> done) {
  auto uri = opener_uri(target, kind);
  if (!uri) {
    done(fail(uri.error()));
    return;
  }
  // Allocated on the heap so it outlives this call; the completion takes ownership and deletes it
  // after its single run.
  auto* callback = new std::function<void(Status)>(std::move(done));
  g_app_info_launch_default_for_uri_async(
      uri->c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(Status)>> callback(
            static_cast<std::function<void(Status)>*>(data));
        GError* raw = nullptr;
        const bool launched = g_app_info_launch_default_for_uri_finish(result, &raw);
        GErrorPtr error(raw);
        // `done` runs contained because a GLib C frame lies below it.
        run_contained("the opener", [&] {
          (*callback)(launched ? Status{} : fail(AppError::other(error ? error->message : "cannot open")));
        });
      },
      callback);
}

}  // namespace tessak::desktop
