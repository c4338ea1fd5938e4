#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "ai/redaction/kube_secret_values.hpp"

namespace tessak {

// Where the password lies in a line of a PostgreSQL password file,
// "hostname:port:database:username:password" (a host name, "localhost", a socket folder or
// "*"; a port number or "*"; colons and backslashes inside a field escaped with a backslash).
// Nothing for any other word, such as times, addresses or image names.
std::optional<ValueSpan> pgpass_password(std::string_view word);

}  // namespace tessak
