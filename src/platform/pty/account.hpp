#pragma once

#include <optional>
#include <string>

namespace tessak::pty {

// The current user's login shell from the account database; absent when there is no record
// or the field is empty.
std::optional<std::string> account_login_shell();

}  // namespace tessak::pty
