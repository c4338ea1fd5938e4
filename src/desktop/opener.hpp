#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace tessak::desktop {

enum class OpenTarget {
  // What the page's opener may open: http(s) addresses and existing absolute local paths
  // (folders open in the file manager).
  PageOpener,
  // What a link click may hand over: http(s), mailto and tel addresses.
  LinkClick,
};

// The address or path to give the system's handler, or the reason it may not be opened.
Result<std::string> opener_uri(std::string_view target, OpenTarget kind);

// Opens `target` with the system's handler, asynchronously; `done` runs on the main loop.
void open_with_system(std::string_view target, OpenTarget kind,
                      std::function<void(Status)> done);

}  // namespace tessak::desktop
