#pragma once

#include <sys/resource.h>

namespace tessak::testing {

// Tests that end a process by abort on purpose leave no core files behind.
inline void disable_core_dumps() {
  rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
}

}  // namespace tessak::testing
