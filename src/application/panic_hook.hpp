#pragma once

#include "common/panic.hpp"

namespace tessak {

// The crash-report hook: prints "[tessak] PANIC at {location}: {message}", stores the report,
// then runs the hook it replaced. Never fails outwardly.
void write_crash_report(const PanicInfo& info);

// Start-up's first step: installs write_crash_report as the panic hook and routes exceptions
// that escape outside any command (std::terminate) through it. Fatal signals (SIGSEGV,
// SIGBUS, SIGILL, SIGFPE) get a handler of their own that only writes the line and the report
// formatted here beforehand, then ends the process with status 128 + the signal's number,
// within a few seconds even when a write blocks, and has a copy of the process end by the
// signal's default action, so that a core dump is made where the system keeps them. The
// handler runs on the alternate signal stack of the thread that faulted.
void install_panic_hook();

}  // namespace tessak
