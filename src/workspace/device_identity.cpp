/*
 * Derives a device's id and fingerprint from the SHA-256 of its signing public key, picks a
 * display label from the environment, builds the .tessak/devices paths, and checks identities
 * before storing them as workspace records. Every path goes through device_identity_relative_path,
 * so an id reaches the file system only after is_device_id accepts it.
 */
#include "workspace/device_identity.hpp"

#include <cstdlib>

#include "common/crypto/sha256.hpp"
#include "common/encoding/base64.hpp"
#include "common/encoding/hex.hpp"
#include "common/utf8.hpp"
#include "common/uuid.hpp"
#include "workspace/workspace_records.hpp"

namespace tessak {

std::string device_id_for_key(std::span<const std::uint8_t> signing_public_key) {
  const auto digest = sha256(signing_public_key);
  // Eight digest bytes give 16 hex digits, so an id is 20 characters long, the exact form
  // is_device_id accepts.
  return "dev_" + encode_hex(std::span(digest).first(8));
}

bool is_device_id(std::string_view id) { return matches_hex_id(id, "dev_", 16); }

Result<std::string> device_fingerprint(std::string_view signing_public_key_base64) {
  const auto key = TRY(decode_key32(signing_public_key_base64));
  const auto digest = sha256(key.view());
  // Uses the same eight digest bytes as device_id_for_key, so a fingerprint is that key's id
  // digits split into groups, and it exists only when the key text decodes to 32 bytes.
  const std::string hex = encode_hex(std::span(digest).first(8));
  return hex.substr(0, 4) + "-" + hex.substr(4, 4) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4);
}

std::string device_label() {
  // COMPUTERNAME counts only when HOSTNAME is not set at all (or not UTF-8).
  const char* value = std::getenv("HOSTNAME");
  if (!value || !is_valid_utf8(value)) value = std::getenv("COMPUTERNAME");
  if (!value || !is_valid_utf8(value) || is_blank(value)) return "This device";
  return value;
}

std::filesystem::path devices_relative_dir() { return std::filesystem::path(".tessak") / "devices"; }

std::filesystem::path device_dir(const std::filesystem::path& root) { return root / devices_relative_dir(); }

Result<std::filesystem::path> device_identity_relative_path(std::string_view device_id) {
  // Checked first, so text such as ".." or a separator never joins the path.
  if (!is_device_id(device_id)) return fail(AppError::crypto("invalid device identity"));
  return devices_relative_dir() / (std::string(device_id) + ".json");
}

Result<std::filesystem::path> device_identity_path(const std::filesystem::path& root, std::string_view device_id) {
  return root / TRY(device_identity_relative_path(device_id));
}

Status verify_device_identity(const DeviceIdentity& identity) {
  const auto signing = TRY(decode_key32(identity.signing_public_key));
  // Decoded only to prove the encryption key is 32 bytes; the id is tied to the signing key alone.
  TRY(decode_key32(identity.encryption_public_key));
  if (device_id_for_key(signing.view()) != identity.device_id) {
    return fail(AppError::crypto("device id does not match its signing public key"));
  }
  return {};
}

Status import_device_identity(const RootFolder& root, const DeviceIdentity& identity) {
  if (identity.format != "tessak.device.v1" || is_blank(identity.device_id)) {
    return fail(AppError::crypto("invalid device identity"));
  }
  // Format and non-blank id are checked before the keys, and nothing is written unless every check
  // passes.
  TRY_STATUS(verify_device_identity(identity));
  return write_device_identity(root, identity);
}

Result<std::optional<DeviceIdentity>> read_device_identity(const RootFolder& root, std::string_view device_id) {
  return read_workspace_record<DeviceIdentity>(root, TRY(device_identity_relative_path(device_id)));
}

Status write_device_identity(const RootFolder& root, const DeviceIdentity& identity) {
  return write_workspace_record(root, TRY(device_identity_relative_path(identity.device_id)), json::write(identity));
}

}  // namespace tessak
