/*
 * Reads the current user's login shell from the password database with the reentrant getpwuid_r,
 * growing the buffer until the record fits.
 */
#include "platform/pty/account.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace tessak::pty {

namespace {

template <class Field>
std::optional<std::string> account_field(Field field) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf may report no limit (-1); 16384 bytes is used then.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd record{};
  passwd* found = nullptr;
  // ERANGE means the buffer was too small. Any other failure leaves `found` null and gives none.
  while (::getpwuid_r(::getuid(), &record, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr) return std::nullopt;
  const char* value = field(*found);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<std::string> account_login_shell() {
  return account_field([](const passwd& record) { return record.pw_shell; });
}

}  // namespace tessak::pty
