#pragma once

// The operating system's services besides the network: the key store (Secret Service or the
// private file store), processes under a pseudo-terminal, and the account's login shell.

#include "platform/keystore/keystore.hpp"
#include "platform/pty/account.hpp"
#include "platform/pty/pty_process.hpp"
