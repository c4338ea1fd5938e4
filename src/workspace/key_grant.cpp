/*
 * Hands a workspace key to one device as a signed grant. The key is sealed to the device's X25519
 * public key with a fresh ephemeral key, HKDF-SHA-256 and AES-GCM, then signed with the issuing
 * device's Ed25519 key and stored under .tessak/team/grants/{member}/{device}.json. Loading
 * accepts a grant only from this device or from a device the manifest lists for an active owner or
 * admin. It checks the signature before opening the box.
 */
#include "workspace/key_grant.hpp"

#include <fmt/format.h>

#include "common/crypto/aes_gcm.hpp"
#include "common/crypto/hkdf.hpp"
#include "common/crypto/random.hpp"
#include "common/crypto/x25519.hpp"
#include "common/encoding/base64.hpp"
#include "common/time.hpp"
#include "workspace/local_device.hpp"
#include "workspace/manifest.hpp"
#include "workspace/workspace_open.hpp"
#include "workspace/workspace_records.hpp"

namespace tessak {

namespace {

// Prefix of the HKDF info; sealing and opening both use it, so changing it leaves every stored
// grant unopenable.
constexpr std::string_view kSealedBoxInfo = "tessak.sealed-box.v1";

AppError open_failed() { return AppError::crypto("sealed-box open failed (wrong device or tampered)"); }

AppError issuer_mismatch() { return AppError::crypto("grant issuer does not match the provided device"); }

// Besides this device itself, a grant may come from the device of an active owner or admin:
// approvals and key rotations seal the key to other members' devices. The manifest names the
// member and the key its signature must verify with.
const WorkspaceMember* trusted_issuer(const WorkspaceManifest& manifest, std::string_view issuer_device_id) {
  // The first member with this device id decides: if that member is not an active manager with a
  // signing key, the answer is nullptr even when a later member lists the same device.
  for (const auto& member : manifest.team.members) {
    if (member.device_id != issuer_device_id) continue;
    if (!role_may_manage_members(member.role) || member.status != "active" || !member.signing_public_key) {
      return nullptr;
    }
    return &member;
  }
  return nullptr;
}

}  // namespace

NewKeyEpoch new_key_epoch(std::uint32_t epoch, std::string member_id, std::string created_at, std::string reason) {
  return {KeyEpoch{epoch, std::move(created_at), std::move(member_id), std::move(reason)}, WorkspaceKey::os_random()};
}

Result<AesKey> sealed_box_key(const X25519SharedSecret& shared_secret, std::span<const std::uint8_t> ephemeral_public,
                              std::span<const std::uint8_t> recipient_public) {
  // The info is the label, then the ephemeral, then the recipient public key, 20 + 32 + 32 = 84
  // bytes; issuer and loader must pass the keys in this order. The salt is empty.
  std::vector<std::uint8_t> info(kSealedBoxInfo.begin(), kSealedBoxInfo.end());
  info.insert(info.end(), ephemeral_public.begin(), ephemeral_public.end());
  info.insert(info.end(), recipient_public.begin(), recipient_public.end());
  const SecretBytes derived = TRY(hkdf_sha256(shared_secret.view(), {}, info, AesKey::kSize));
  return AesKey::from_bytes(derived.view());
}

Result<WorkspaceKeyGrant> issue_key_grant(std::string_view workspace_id, std::uint32_t epoch,
                                          const WorkspaceKey& workspace_key, std::string_view member_id,
                                          const DeviceIdentity& recipient, std::string_view role,
                                          const Ed25519SigningKey& issuer, std::string_view issued_at) {
  const auto recipient_public = TRY(decode_key32(recipient.encryption_public_key));

  SecretBytes ephemeral_bytes = os_random_secret(32);
  // Clamps the random scalar as X25519 expects: the low three bits and the top bit are cleared,
  // and bit 254 is set.
  ephemeral_bytes.data()[0] &= 248;
  ephemeral_bytes.data()[31] &= 127;
  ephemeral_bytes.data()[31] |= 64;
  const X25519SecretKey ephemeral_secret = TRY(X25519SecretKey::from_bytes(ephemeral_bytes.view()));
  // The raw copy is wiped once the key object holds the scalar.
  ephemeral_bytes.wipe();
  const auto ephemeral_public = TRY(x25519_public_key(ephemeral_secret));
  const X25519SharedSecret shared = TRY(x25519_shared_secret(ephemeral_secret, recipient_public.view()));
  const AesKey key = TRY(sealed_box_key(shared, ephemeral_public, recipient_public.view()));

  const Nonce nonce = Nonce::os_random();
  // A fresh random nonce is stored in the grant beside the ephemeral public key and the
  // ciphertext.
  auto ciphertext = aes_gcm_seal(key, nonce, workspace_key.view());
  if (!ciphertext) return fail(AppError::crypto("sealed-box encrypt failed: " + ciphertext.error().message()));

  WorkspaceKeyGrant grant;
  grant.format = "tessak.grant.v1";
  grant.workspace_id = std::string(workspace_id);
  grant.epoch = epoch;
  grant.member_id = std::string(member_id);
  grant.device_id = recipient.device_id;
  grant.role = std::string(role);
  grant.sealed_key = {encode_base64(ephemeral_public), encode_base64(nonce), encode_base64(*ciphertext)};
  grant.issued_at = std::string(issued_at);
  // The issuer id is derived from the signing key, not passed in, so it always names the device
  // whose key signs.
  grant.issued_by_device = device_id_for_key(issuer.public_key());
  // Computed only after every other field is set; any later change to the grant would break the
  // signature.
  const std::string body = TRY(grant_signing_body(grant));
  const auto signature = TRY(issuer.sign(std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size())));
  grant.signature = encode_base64(signature);
  return grant;
}

Result<std::string> grant_signing_body(const WorkspaceKeyGrant& grant) {
  auto body = json::write(grant);
  // The signature field is removed so signer and verifier work on the same text; the compact form
  // must come out identical on both sides.
  body.erase("signature");
  return json::to_compact(body);
}

Status verify_device_signature(std::string_view signing_public_key_base64, std::span<const std::uint8_t> message,
                               std::span<const std::uint8_t> signature) {
  const auto key = TRY(decode_key32(signing_public_key_base64));
  return ed25519_verify(key.view(), message, signature);
}

bool is_member_id(std::string_view id) {
  // Rejects the empty id, ids over 128 characters, and "." and "..", which would step out of the
  // grants folder; with only letters, digits, '.', '-' and '_' allowed, no separator can appear.
  if (id.empty() || id.size() > 128 || id == "." || id == "..") return false;
  for (const char c : id) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_';
    if (!plain) return false;
  }
  return true;
}

std::filesystem::path grants_dir() { return std::filesystem::path(".tessak") / "team" / "grants"; }

Result<std::filesystem::path> key_grant_relative_path(std::string_view member_id, std::string_view device_id) {
  // Both ids are checked before either becomes a path component.
  if (!is_member_id(member_id)) return fail(AppError::other("invalid member id"));
  if (!is_device_id(device_id)) return fail(AppError::crypto("invalid device identity"));
  return grants_dir() / std::string(member_id) / (std::string(device_id) + ".json");
}

Result<std::filesystem::path> key_grant_path(const std::filesystem::path& root, std::string_view member_id,
                                             std::string_view device_id) {
  return root / TRY(key_grant_relative_path(member_id, device_id));
}

Status write_key_grant(const RootFolder& root, const WorkspaceKeyGrant& grant) {
  return write_workspace_record(root, TRY(key_grant_relative_path(grant.member_id, grant.device_id)), json::write(grant));
}

Result<WorkspaceKey> load_workspace_key(const RootFolder& root, std::string_view member_id) {
  return std::move(TRY(load_granted_workspace_key(root, member_id)).key);
}

Result<GrantedWorkspaceKey> load_granted_workspace_key(const std::filesystem::path& root, std::string_view member_id) {
  return load_granted_workspace_key(TRY(workspace_folder_named(root)), member_id);
}

Result<GrantedWorkspaceKey> load_granted_workspace_key(const RootFolder& root, std::string_view member_id) {
  // The grant file is chosen by this device's own id, so a grant addressed to another device is
  // never read.
  const LocalDevice device = TRY(load_or_create_device(root, device_label(), now_rfc3339()));
  const auto path = TRY(key_grant_relative_path(member_id, device.identity.device_id));
  const auto grant = TRY(read_workspace_record<WorkspaceKeyGrant>(root, path));
  if (!grant) return fail(AppError::other("no key grant for this device"));
  if (grant->format != "tessak.grant.v1") return fail(AppError::crypto("unsupported grant format"));
  // A self-issued grant needs no manifest. Any other grant needs a manifest with a trusted issuer
  // in it, and a missing manifest also ends in issuer_mismatch.
  const bool self_issued = grant->issued_by_device == device.identity.device_id;
  std::optional<WorkspaceManifest> manifest;
  const WorkspaceMember* issuer = nullptr;
  if (!self_issued) {
    manifest = TRY(load_manifest(root));
    if (manifest) issuer = trusted_issuer(*manifest, grant->issued_by_device);
    if (!issuer) return fail(issuer_mismatch());
  }
  const std::string body = TRY(grant_signing_body(*grant));
  const auto signature = TRY(decode_base64(grant->signature));
  if (signature.size() != 64) return fail(AppError::crypto("grant signature must be 64 bytes"));
  // Another device's grant is checked against the key the manifest records for its member,
  // never against a key that arrives with the grant or a device file.
  TRY_STATUS(verify_device_signature(self_issued ? device.identity.signing_public_key : *issuer->signing_public_key,
                                     std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()),
                                     signature));
  // Checked after the signature, so the fields compared are signed ones; a self-issued grant skips
  // this check, and no manifest is loaded for it.
  if (!self_issued && (grant->device_id != device.identity.device_id || grant->workspace_id != manifest->id)) {
    return fail(issuer_mismatch());
  }

  const auto ephemeral_public = TRY(decode_key32(grant->sealed_key.ephemeral_public_key));
  const auto nonce_bytes = TRY(decode_base64(grant->sealed_key.nonce));
  // The length gets its own message before Nonce::from_bytes sees the bytes.
  if (nonce_bytes.size() != Nonce::kSize) return fail(AppError::crypto("sealed-box nonce must be 12 bytes"));
  const Nonce nonce = TRY(Nonce::from_bytes(nonce_bytes));
  const auto ciphertext = TRY(decode_base64(grant->sealed_key.ciphertext));

  // A low-order ephemeral key gives no usable secret: that is a tampered box.
  auto shared = x25519_shared_secret(device.keys.encryption_secret, ephemeral_public.view());
  if (!shared) return fail(open_failed());
  // Recomputed from this device's secret, so the HKDF info matches what the issuer built from the
  // recipient's public key.
  const auto own_public = TRY(x25519_public_key(device.keys.encryption_secret));
  const AesKey key = TRY(sealed_box_key(*shared, ephemeral_public.view(), own_public));
  auto opened = aes_gcm_open(key, nonce, ciphertext);
  // A wrong key and an altered box give the same error, open_failed.
  if (!opened) return fail(open_failed());
  if (opened->size() != WorkspaceKey::kSize) return fail(AppError::crypto("granted key must be 32 bytes"));
  // The epoch comes from the signed grant, so it cannot change without breaking the signature.
  return GrantedWorkspaceKey{TRY(WorkspaceKey::from_bytes(opened->view())), grant->epoch};
}

Status require_current_key(const GrantedWorkspaceKey& held, std::uint32_t current_epoch, std::string_view action) {
  // A key from epoch 3 against a workspace at epoch 4 fails with a message naming both numbers and
  // the action; only equal epochs pass.
  if (held.epoch == current_epoch) return {};
  return fail(AppError::other(fmt::format(
      "this device holds the workspace key of epoch {}, but the workspace is at epoch {}: an owner or admin must "
      "re-approve this device before it can {}",
      held.epoch, current_epoch, action)));
}

}  // namespace tessak
