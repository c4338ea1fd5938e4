/*
 * Wraps this device's workspace key with a password into local-key-protection.json in the devices
 * folder, and checks a password against that file. Protecting reads the current epoch and this
 * device's granted key, then writes the file, all inside one manifest lock whose edit reports no
 * change, so the manifest file is left as it is. Unlocking derives the password key from the
 * stored salt and parameters and opens the wrapped key only to prove the password, answering the
 * epoch recorded with it.
 */
#include "workspace/key_protection.hpp"

#include "common/crypto/password_seal.hpp"
#include "common/encoding/base64.hpp"
#include "common/secret_bytes.hpp"
#include "common/utf8.hpp"
#include "workspace/device_identity.hpp"
#include "workspace/key_grant.hpp"
#include "workspace/manifest_update.hpp"
#include "workspace/team.hpp"
#include "workspace/workspace_records.hpp"

namespace tessak {
namespace {

// A view over the string's own bytes, not a copy: it is valid only while that string lives.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

// The full path, for callers that name the folder by path; the write here goes through the
// relative path below the open root.
std::filesystem::path key_protection_path(const std::filesystem::path& root) {
  return device_dir(root) / "local-key-protection.json";
}

namespace {

std::filesystem::path key_protection_relative_path() {
  return devices_relative_dir() / "local-key-protection.json";
}

}  // namespace

Status write_key_protection(const RootFolder& root, const KeyProtectionFile& file) {
  return write_workspace_record(root, key_protection_relative_path(), json::write(file));
}

// The format is checked before any decoding; a decode or open failure comes back as it is, and a
// plaintext of any length but 32 bytes is refused.
Result<WorkspaceKey> unwrap_workspace_key(const WrappedWorkspaceKey& wrapped, const PasswordKey& password_key) {
  if (wrapped.format != "tessak.wrapped-key.v1") return fail(AppError::crypto("unsupported wrapped-key format"));
  const auto nonce = TRY(decode_base64(wrapped.nonce));
  const auto ciphertext = TRY(decode_base64(wrapped.ciphertext));
  const SecretBytes key = TRY(password_key.open(nonce, ciphertext));
  if (key.size() != WorkspaceKey::kSize) return fail(AppError::crypto("expected 32-byte key"));
  return WorkspaceKey::from_bytes(key.view());
}

Status check_protection_password(std::string_view password) {
  // The rule counts bytes of the trimmed text; the key comes from the password as given.
  if (trim_unicode_white_space(password).size() < 8) {
    // The rule counts bytes, so "éééé" (8 bytes in UTF-8) passes while "  abcdefg " (7 bytes once
    // trimmed) fails.
    return fail(AppError::other("protection password must be at least 8 characters"));
  }
  return {};
}

Result<std::uint32_t> workspace_protect_keys(const WorkspaceContext& context, std::string_view password) {
  TRY_STATUS(check_protection_password(password));
  // The file is labelled with the epoch current on disk and written under the manifest's lock,
  // so that a rotation cannot land between the look at the epoch and the write.
  const auto lock = TRY(ManifestLock::hold(context.root));
  std::uint32_t protected_epoch = 0;
  const auto protect = [&](const WorkspaceManifest& manifest) -> Result<bool> {
    const auto epoch = manifest.crypto.current_epoch;
    // Only an absent epoch fails here; an epoch of 0 that is present goes on.
    if (!epoch) return fail(AppError::other("workspace has no key epoch yet"));
    const auto* member = current_member(manifest, context.local_device_id);
    // A device that is not a current member of the manifest reads the grants under the team's
    // creator.
    const auto held = TRY(load_granted_workspace_key(context.root, member ? member->id : manifest.team.created_by));
    TRY_STATUS(require_current_key(held, *epoch, "protect the workspace key"));
    const PasswordSealed sealed = TRY(password_seal(bytes_of(password), held.key.view()));

    KeyProtectionFile file;
    file.format = "tessak.key-protection.v1";
    file.salt = encode_base64(sealed.salt);
    file.mem_kib = sealed.params.mem_kib;
    file.iterations = sealed.params.iterations;
    file.parallelism = sealed.params.parallelism;
    file.wrapped = {"tessak.wrapped-key.v1", *epoch, encode_base64(sealed.box.nonce),
                    encode_base64(sealed.box.ciphertext)};
    TRY_STATUS(write_key_protection(context.root, file));
    // Set only after the write succeeded, so a failure never answers an epoch that was not
    // written.
    protected_epoch = *epoch;
    // No change: the manifest lock's update then leaves the manifest file unwritten.
    return false;
  };
  TRY(lock.update(protect));
  return protected_epoch;
}

Result<std::uint32_t> workspace_unlock_keys(const WorkspaceContext& context, std::string_view password) {
  const auto file = TRY(read_workspace_record<KeyProtectionFile>(context.root, key_protection_relative_path()));
  if (!file) return fail(AppError::not_found("local key protection"));
  if (file->format != "tessak.key-protection.v1") return fail(AppError::other("unsupported key-protection format"));
  const auto salt = TRY(decode_base64_exact(file->salt));
  // The wrapped record's own checks come after the derivation, where they have always been.
  const PasswordKey password_key = TRY(
      PasswordKey::derive_stored(bytes_of(password), salt, {file->mem_kib, file->iterations, file->parallelism}));
  // The unwrapped key is dropped; this call only proves that the password opens the file, and a
  // password that does not open it fails here.
  TRY(unwrap_workspace_key(file->wrapped, password_key));
  return file->wrapped.epoch;
}

}  // namespace tessak
