#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/secret_bytes.hpp"

namespace tessak::keystore {

// Items as files under $XDG_DATA_HOME/tessak-keystore (or ~/.local/share/tessak-keystore):
// one folder per service, one file per account, folders 0700 and files 0600, written
// atomically. It lies outside the application-data folder so that backups never carry it.
std::expected<std::filesystem::path, std::string> file_store_root();

std::expected<std::optional<SecretBytes>, std::string> file_store_read(std::string_view service,
                                                                       std::string_view account);
std::expected<void, std::string> file_store_write(std::string_view service, std::string_view account,
                                                  std::string_view secret);

}  // namespace tessak::keystore
