#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/crypto/ed25519.hpp"
#include "common/crypto/key_types.hpp"
#include "common/error.hpp"
#include "common/json/record.hpp"
#include "common/root_folder.hpp"
#include "common/secret_bytes.hpp"
#include "workspace/device_identity.hpp"
#include "workspace/manifest.hpp"

namespace tessak {

// A 32-byte workspace key sealed to one device's X25519 key (X25519, HKDF-SHA256,
// AES-256-GCM); every field is base64.
struct SealedBox {
  std::string ephemeral_public_key;
  std::string nonce;
  std::string ciphertext;
};

template <>
struct json::Describe<SealedBox> {
  static constexpr auto record = json::describe_record<SealedBox>(
      "SealedBox", json::required("ephemeralPublicKey", &SealedBox::ephemeral_public_key),
      json::required("nonce", &SealedBox::nonce), json::required("ciphertext", &SealedBox::ciphertext));
};

// The workspace key of one epoch for one member device, signed by the issuing device:
// .tessak/team/grants/{memberId}/{deviceId}.json.
struct WorkspaceKeyGrant {
  std::string format;
  std::string workspace_id;
  std::uint32_t epoch = 0;
  std::string member_id;
  std::string device_id;
  std::string role;
  SealedBox sealed_key;
  std::string issued_at;
  std::string issued_by_device;
  std::string signature;
};

template <>
struct json::Describe<WorkspaceKeyGrant> {
  // The signature comes last: everything before it is what the issuer signs.
  static constexpr auto record = json::describe_record<WorkspaceKeyGrant>(
      "WorkspaceKeyGrant", json::required("format", &WorkspaceKeyGrant::format),
      json::required("workspaceId", &WorkspaceKeyGrant::workspace_id),
      json::required("epoch", &WorkspaceKeyGrant::epoch), json::required("memberId", &WorkspaceKeyGrant::member_id),
      json::required("deviceId", &WorkspaceKeyGrant::device_id), json::required("role", &WorkspaceKeyGrant::role),
      json::required("sealedKey", &WorkspaceKeyGrant::sealed_key),
      json::required("issuedAt", &WorkspaceKeyGrant::issued_at),
      json::required("issuedByDevice", &WorkspaceKeyGrant::issued_by_device),
      json::required("signature", &WorkspaceKeyGrant::signature));
};

struct NewKeyEpoch {
  KeyEpoch epoch;
  WorkspaceKey workspace_key;
};

// A key epoch and its fresh random workspace key; nothing is written.
NewKeyEpoch new_key_epoch(std::uint32_t epoch, std::string member_id, std::string created_at, std::string reason);

// The AES key of a sealed box: HKDF-SHA256 without salt over the shared secret, with the info
// "tessak.sealed-box.v1" ‖ ephemeral public key ‖ recipient public key.
Result<AesKey> sealed_box_key(const X25519SharedSecret& shared_secret, std::span<const std::uint8_t> ephemeral_public,
                              std::span<const std::uint8_t> recipient_public);

Result<WorkspaceKeyGrant> issue_key_grant(std::string_view workspace_id, std::uint32_t epoch,
                                          const WorkspaceKey& workspace_key, std::string_view member_id,
                                          const DeviceIdentity& recipient, std::string_view role,
                                          const Ed25519SigningKey& issuer, std::string_view issued_at);

// The grant without its signature as compact JSON: what the issuer signs.
Result<std::string> grant_signing_body(const WorkspaceKeyGrant& grant);

// Crypto "invalid signing key: …" for a key that is not a curve point, "device signature
// verification failed" for a signature that does not check.
Status verify_device_signature(std::string_view signing_public_key_base64, std::span<const std::uint8_t> message,
                               std::span<const std::uint8_t> signature);

// True for ids that may become one folder name: 1 to 128 of [A-Za-z0-9._-], not "." or "..".
bool is_member_id(std::string_view id);
// The folder of every member's grants, below the workspace root.
std::filesystem::path grants_dir();
// Refuses a member or device id that does not have its form before it becomes a path.
Result<std::filesystem::path> key_grant_relative_path(std::string_view member_id, std::string_view device_id);
Result<std::filesystem::path> key_grant_path(const std::filesystem::path& root, std::string_view member_id,
                                             std::string_view device_id);
Status write_key_grant(const RootFolder& root, const WorkspaceKeyGrant& grant);

// This device's copy of the workspace key from its grant under the member: one it issued to
// itself, or one issued to it for the workspace by the device of an active owner or admin of
// the manifest at the root, signed with the key the manifest records for that member. Every file
// is read below the folder held open.
Result<WorkspaceKey> load_workspace_key(const RootFolder& root, std::string_view member_id);
// The same key with the epoch its (signed) grant names: a device that a key rotation passed
// over still holds an older epoch's key.
struct GrantedWorkspaceKey {
  WorkspaceKey key;
  std::uint32_t epoch = 0;
};
Result<GrantedWorkspaceKey> load_granted_workspace_key(const RootFolder& root, std::string_view member_id);
// The same for a caller that still names the folder by its path (workspace_folder_named).
Result<GrantedWorkspaceKey> load_granted_workspace_key(const std::filesystem::path& root, std::string_view member_id);
// A key that this device hands on (sealed to another device, wrapped with a password) is
// labelled with the workspace's current epoch, so it must be that epoch's key: Other "this
// device holds the workspace key of epoch {held}, but the workspace is at epoch {current}: an
// owner or admin must re-approve this device before it can {action}" otherwise.
Status require_current_key(const GrantedWorkspaceKey& held, std::uint32_t current_epoch, std::string_view action);

}  // namespace tessak
