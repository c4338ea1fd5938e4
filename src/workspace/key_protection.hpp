#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/json/read.hpp"
#include "common/json/write.hpp"
#include "common/secret_bytes.hpp"

namespace tessak {

struct WrappedWorkspaceKey {
  std::string format;
  std::uint32_t epoch = 0;
  std::string nonce;
  std::string ciphertext;

  static json::ReadResult<WrappedWorkspaceKey> read_json(const json::Value& value);
  json::Json to_json() const;
};

// local-key-protection.json: the current workspace key wrapped with a password key.
struct KeyProtectionFile {
  std::string format;
  std::string salt;
  std::uint32_t mem_kib = 0;
  std::uint32_t iterations = 0;
  std::uint32_t parallelism = 0;
  WrappedWorkspaceKey wrapped;

  static json::ReadResult<KeyProtectionFile> read_json(const json::Value& value);
  json::Json to_json() const;
};

std::filesystem::path key_protection_path(const std::filesystem::path& root);
Status write_key_protection(const std::filesystem::path& root, const KeyProtectionFile& file);
Result<SecretBytes> unwrap_workspace_key(const WrappedWorkspaceKey& wrapped, const SecretBytes& password_key);

// The command bodies: both answer a key epoch.
Result<std::uint32_t> workspace_protect_keys(std::string_view password);
Result<std::uint32_t> workspace_unlock_keys(std::string_view password);

}  // namespace tessak
