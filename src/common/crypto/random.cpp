/*
 * Fills buffers from two sources: getrandom for keys, and OpenSSL's per-thread generator for
 * nonces and salts. A failure of either source panics instead of returning an error.
 */
#include "common/crypto/random.hpp"

#include <cerrno>
#include <sys/random.h>

#include <openssl/rand.h>

#include "common/error.hpp"
#include "common/panic.hpp"

namespace tessak {

void fill_os_random(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    // getrandom may write fewer bytes than asked, so the loop resumes at the offset until every
    // byte is filled; a call interrupted by a signal is retried.
    const ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      panic("operating system random source failed: " + os_error_text(errno));
    }
    done += static_cast<std::size_t>(n);
  }
}

SecretBytes os_random_secret(std::size_t size) {
  SecretBytes out(size);
  fill_os_random(out.mutable_view());
  return out;
}

void fill_random(std::span<std::uint8_t> out) {
  if (out.empty()) return;
  // OpenSSL keeps one generator per thread, seeded and reseeded from the operating system.
  if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) panic("random generator failed");
}

}  // namespace tessak
