#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/secret_bytes.hpp"

namespace tessak::keystore {

// The desktop's Secret Service through libsecret. Nothing here may wait on a desktop prompt
// when there is no display to show it: without one, locked items count as missing and a
// locked default collection is not written to.
bool secret_service_session_present();
Status secret_service_connect();
Result<std::optional<SecretBytes>> secret_service_read(std::string_view service, std::string_view account);
// False when the item could not be stored without a prompt that nobody can answer.
Result<bool> secret_service_write(std::string_view service, std::string_view account,
                                                      std::string_view secret);

}  // namespace tessak::keystore
