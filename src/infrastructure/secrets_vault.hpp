#pragma once

// The secrets vault: its master password and the key it unlocks (held in AppState), and the
// secrets stored under that key.

#include "infrastructure/secrets/secret.hpp"
#include "infrastructure/secrets/secrets.hpp"
#include "infrastructure/vault/vault.hpp"
#include "infrastructure/vault/vault_key.hpp"
