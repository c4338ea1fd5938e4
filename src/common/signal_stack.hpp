#pragma once

namespace tessak {

// Gives the calling thread an alternate signal stack of its own for as long as the thread
// lives, so that the fatal-signal handler still has room to run when the thread's own stack
// overflowed. Every thread the program starts calls it first; later calls on the same thread,
// and a thread that already has one, change nothing. Never fails outwardly: without memory for
// it the thread still runs, only an overflow there then leaves no report.
void ensure_signal_stack() noexcept;

}  // namespace tessak
