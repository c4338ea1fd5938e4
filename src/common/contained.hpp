#pragma once

#include <string_view>
#include <utility>

namespace tessak {

// Writes "[tessak] exception contained in {where}: {what}" to standard error, for the
// exception being handled. Never throws.
void report_contained_exception(std::string_view where) noexcept;

// Runs `work` where an exception must not go on unwinding because a C frame lies below (a
// GLib or WebKit callback, a libcurl callback, a thread's entry): unwinding through C code is
// undefined, and at best ends the process. False when an exception was contained.
template <class F>
bool run_contained(std::string_view where, F&& work) noexcept {
  try {
    std::forward<F>(work)();
    return true;
  } catch (...) {
    report_contained_exception(where);
    return false;
  }
}

}  // namespace tessak
