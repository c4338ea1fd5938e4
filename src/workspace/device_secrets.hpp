#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/crypto/ed25519.hpp"
#include "common/crypto/key_types.hpp"
#include "common/error.hpp"
#include "common/json/record.hpp"
#include "common/root_folder.hpp"

namespace tessak {

inline constexpr std::string_view kDeviceWrappingService = "com.tessak.desktop.device-wrapping";

// A device's two secret keys; both are zeroed when released.
struct DeviceKeys {
  Ed25519SigningKey signing;
  X25519SecretKey encryption_secret;  // the X25519 static secret
};

// The secret half of a device: .tessak/devices/local-{deviceId}.json. Tessak only writes
// protected files (keys wrapped with a key from the key store); plain ones are still read,
// and rewritten protected on first load.
struct DeviceSecretFile {
  std::string format;
  std::string device_id;
  bool is_protected = false;
  std::optional<std::string> signing_secret_key;
  std::optional<std::string> encryption_secret_key;
  std::optional<std::string> nonce;
  std::optional<std::string> ciphertext;

  DeviceSecretFile() = default;
  DeviceSecretFile(const DeviceSecretFile&) = default;
  DeviceSecretFile& operator=(const DeviceSecretFile&) = default;
  DeviceSecretFile(DeviceSecretFile&&) = default;
  DeviceSecretFile& operator=(DeviceSecretFile&&) = default;
  ~DeviceSecretFile();
};

// Absent optional keys are left out, never written as null.
template <>
struct json::Describe<DeviceSecretFile> {
  static constexpr auto record = json::describe_record<DeviceSecretFile>(
      "DeviceSecretFile", json::required("format", &DeviceSecretFile::format),
      json::required("deviceId", &DeviceSecretFile::device_id),
      json::required("protected", &DeviceSecretFile::is_protected),
      json::optional("signingSecretKey", &DeviceSecretFile::signing_secret_key),
      json::optional("encryptionSecretKey", &DeviceSecretFile::encryption_secret_key),
      json::optional("nonce", &DeviceSecretFile::nonce), json::optional("ciphertext", &DeviceSecretFile::ciphertext));
};

// "local-{deviceId}.json", in the devices folder.
std::string device_secret_file_name(std::string_view device_id);
std::filesystem::path device_secret_file_path(const std::filesystem::path& root, std::string_view device_id);

// "device-" and 32 hex digits of the SHA-256 of the root's canonical path, a zero byte and the
// device id: one key-store item per workspace folder and device. The folder held open is named by
// the path its opening resolved; a folder named by its path is resolved first.
std::string keychain_account(const RootFolder& root, std::string_view device_id);
std::string keychain_account(const std::filesystem::path& root, std::string_view device_id);

// None when the key store has no item for the account.
Result<std::optional<AesKey>> read_device_wrapping_key(std::string_view account);

// Wraps the keys with the workspace folder's wrapping key, making and storing that key when
// the key store has none.
Result<DeviceSecretFile> protect_device_secrets(const RootFolder& root, std::string_view device_id,
                                                const DeviceKeys& keys);

Result<DeviceKeys> device_keys_from_secrets(std::string_view signing_secret_base64,
                                            std::string_view encryption_secret_base64);

// Writes the file of that name in the workspace's devices folder.
Status write_device_secret_file(const RootFolder& root, std::string_view file_name,
                                const DeviceSecretFile& file);

// The keys held by a protected file, unwrapped with the key from the key store; none when the
// key store holds no wrapping key for the file's device (another installation's device).
Result<std::optional<DeviceKeys>> unwrap_device_secrets(const RootFolder& root,
                                                        const DeviceSecretFile& file);

}  // namespace tessak
