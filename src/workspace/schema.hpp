#pragma once

#include <string_view>

namespace tessak {

// The workspace database's one schema script. Every statement is idempotent, so it runs at
// every opening; nothing records a version in the file.
extern const std::string_view kSchemaScript;

}  // namespace tessak
