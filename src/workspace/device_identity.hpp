#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/json/record.hpp"
#include "common/root_folder.hpp"

namespace tessak {

// The public identity of one device in one workspace:
// .tessak/devices/{deviceId}.json under the workspace root.
struct DeviceIdentity {
  std::string format;
  std::string device_id;
  std::string label;
  std::string signing_public_key;     // base64 of the Ed25519 public key
  std::string encryption_public_key;  // base64 of the X25519 public key
  std::string created_at;
};

template <>
struct json::Describe<DeviceIdentity> {
  static constexpr auto record = json::describe_record<DeviceIdentity>(
      "DeviceIdentity", json::required("format", &DeviceIdentity::format),
      json::required("deviceId", &DeviceIdentity::device_id), json::required("label", &DeviceIdentity::label),
      json::required("signingPublicKey", &DeviceIdentity::signing_public_key),
      json::required("encryptionPublicKey", &DeviceIdentity::encryption_public_key),
      json::required("createdAt", &DeviceIdentity::created_at));
};

// "dev_" and the first 8 bytes of the SHA-256 of the raw signing public key, in hex.
std::string device_id_for_key(std::span<const std::uint8_t> signing_public_key);
// True for "dev_" followed by 16 lower-case hex digits, the only ids that become file names.
bool is_device_id(std::string_view id);
// The id's 16 hex digits in four groups of four: "9f3a-61c0-b2d4-e857".
Result<std::string> device_fingerprint(std::string_view signing_public_key_base64);
// HOSTNAME (else COMPUTERNAME) when not blank, else "This device".
std::string device_label();

// .tessak/devices, below the workspace root.
std::filesystem::path devices_relative_dir();
std::filesystem::path device_dir(const std::filesystem::path& root);
// Refuses an id that is not a device id before it becomes part of a path.
Result<std::filesystem::path> device_identity_relative_path(std::string_view device_id);
Result<std::filesystem::path> device_identity_path(const std::filesystem::path& root, std::string_view device_id);

// Both keys decode to 32 bytes and the id is the signing key's.
Status verify_device_identity(const DeviceIdentity& identity);
// Checks an identity that arrives from elsewhere (a device approval) and stores it.
Status import_device_identity(const RootFolder& root, const DeviceIdentity& identity);
Result<std::optional<DeviceIdentity>> read_device_identity(const RootFolder& root, std::string_view device_id);
// Writes the identity's own file, .tessak/devices/{deviceId}.json below the root.
Status write_device_identity(const RootFolder& root, const DeviceIdentity& identity);

}  // namespace tessak
