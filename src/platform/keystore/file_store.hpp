#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/secret_bytes.hpp"

namespace tessak::keystore {

// Items as files under $XDG_DATA_HOME/tessak-keystore (or ~/.local/share/tessak-keystore):
// one folder per service, one file per account, folders 0700 and files 0600, written
// atomically. It lies outside the application-data folder so that backups never carry it.
Result<std::filesystem::path> file_store_root();

Result<std::optional<SecretBytes>> file_store_read(std::string_view service, std::string_view account);
Status file_store_write(std::string_view service, std::string_view account,
                                                  std::string_view secret);

}  // namespace tessak::keystore
