#pragma once

#include "common/panic.hpp"

namespace tessak {

// The crash-report hook: prints "[tessak] PANIC at {location}: {message}", stores the report,
// then runs the hook it replaced. Never fails outwardly.
void write_crash_report(const PanicInfo& info);

// Start-up's first step: installs write_crash_report as the panic hook, and routes exceptions
// that escape outside any command (std::terminate) and, as far as they can be, fatal signals
// through the same path.
void install_panic_hook();

}  // namespace tessak
