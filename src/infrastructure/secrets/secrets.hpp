#pragma once

#include <string_view>
#include <vector>

#include "application/app_state.hpp"
#include "common/error.hpp"
#include "infrastructure/secrets/secret.hpp"

namespace tessak {

// The secret commands' bodies. Listing and saving take the database lock, then the vault key's
// shared lock, and answer "vault is locked" while the key is absent; deleting needs no key.
Result<std::vector<Secret>> list_secrets(AppState& state);
// Encrypts the value (the empty text when absent) under a fresh nonce on every save.
Status save_secret(AppState& state, const Secret& secret);
Status delete_secret(AppState& state, std::string_view id);

}  // namespace tessak
