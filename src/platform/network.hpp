#pragma once

// The network as the program may use it: the one HTTP client (HTTPS, bounded bodies, checked
// redirects), the status lines it reports, and the loopback rule that tests switch on.

#include "platform/http/http_client.hpp"
#include "platform/http/http_status.hpp"
#include "platform/net/loopback.hpp"
