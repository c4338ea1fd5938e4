#pragma once

#include <optional>
#include <source_location>
#include <string>

namespace tessak {

// What a panic hook receives: the message (or "<non-string panic payload>") and where the
// panic was raised as "file:line:column", when that is known.
struct PanicInfo {
  std::string message;
  std::optional<std::string> location;
};

using PanicHook = void (*)(const PanicInfo&);

// The hook in place before any other is installed: it prints the panic to standard error.
void default_panic_hook(const PanicInfo& info);

// Installs `hook` for every thread and returns the one it replaced. A process has one panic
// path, like it has one terminate handler, so this is the one process-wide setting.
PanicHook set_panic_hook(PanicHook hook);

// An invariant that cannot hold any more: runs the panic hook, then aborts the process.
// Nothing catches a panic.
[[noreturn]] void panic(std::string message, std::source_location where = std::source_location::current());
[[noreturn]] void panic_with(const PanicInfo& info);

// "src/application/startup.cpp:42:5": the file relative to the source tree where possible.
std::string panic_location(const std::source_location& where);

}  // namespace tessak
