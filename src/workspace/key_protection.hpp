#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/crypto/key_types.hpp"
#include "common/error.hpp"
#include "common/json/record.hpp"
#include "workspace/workspace_info.hpp"

namespace tessak {

class PasswordKey;

struct WrappedWorkspaceKey {
  std::string format;
  std::uint32_t epoch = 0;
  std::string nonce;
  std::string ciphertext;
};

template <>
struct json::Describe<WrappedWorkspaceKey> {
  static constexpr auto record = json::describe_record<WrappedWorkspaceKey>(
      "WrappedWorkspaceKey", json::required("format", &WrappedWorkspaceKey::format),
      json::required("epoch", &WrappedWorkspaceKey::epoch), json::required("nonce", &WrappedWorkspaceKey::nonce),
      json::required("ciphertext", &WrappedWorkspaceKey::ciphertext));
};

// local-key-protection.json: the current workspace key wrapped with a password key.
struct KeyProtectionFile {
  std::string format;
  std::string salt;
  std::uint32_t mem_kib = 0;
  std::uint32_t iterations = 0;
  std::uint32_t parallelism = 0;
  WrappedWorkspaceKey wrapped;
};

template <>
struct json::Describe<KeyProtectionFile> {
  static constexpr auto record = json::describe_record<KeyProtectionFile>(
      "KeyProtectionFile", json::required("format", &KeyProtectionFile::format),
      json::required("salt", &KeyProtectionFile::salt), json::required("memKib", &KeyProtectionFile::mem_kib),
      json::required("iterations", &KeyProtectionFile::iterations),
      json::required("parallelism", &KeyProtectionFile::parallelism),
      json::required("wrapped", &KeyProtectionFile::wrapped));
};

std::filesystem::path key_protection_path(const std::filesystem::path& root);
Status write_key_protection(const RootFolder& root, const KeyProtectionFile& file);
Result<WorkspaceKey> unwrap_workspace_key(const WrappedWorkspaceKey& wrapped, const PasswordKey& password_key);

// The password rule of protection, checked before anything else is looked at.
Status check_protection_password(std::string_view password);
// The command bodies, for an opened workspace: both answer a key epoch. Protecting writes into
// the devices folder, so the workspace must be opened again to see it.
Result<std::uint32_t> workspace_protect_keys(const WorkspaceContext& workspace, std::string_view password);
Result<std::uint32_t> workspace_unlock_keys(const WorkspaceContext& workspace, std::string_view password);

}  // namespace tessak
