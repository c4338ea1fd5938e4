#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/crypto/aes_gcm.hpp"
#include "common/crypto/ed25519.hpp"
#include "common/crypto/key_types.hpp"
#include "common/error.hpp"
#include "common/json/record.hpp"
#include "common/secret_bytes.hpp"

namespace tessak {

// The 27-byte HKDF info labels of the two kinds of sealed content.
inline constexpr std::string_view kObjectNonceLabel = "tessak.sync.object-nonce.v1";
inline constexpr std::string_view kChangeNonceLabel = "tessak.sync.change-nonce.v1";

// HKDF-SHA256 with the workspace key as salt and the plaintext as input: the same content
// under the same key always gives the same nonce, so the relay stores equal content once,
// and a nonce repeats only with its own plaintext.
Result<Nonce> derive_sync_nonce(const WorkspaceKey& workspace_key, std::span<const std::uint8_t> plaintext,
                                std::string_view label);

// "sha256:" and the lower-case hex SHA-256 of the bytes.
std::string sha256_content_id(std::span<const std::uint8_t> bytes);

// A content object as the relay stores it: nonce, ciphertext, tag; named by its own hash.
struct SealedObject {
  std::string blob;
  std::string relay_id;
};
Result<SealedObject> seal_object_blob(const WorkspaceKey& workspace_key, std::span<const std::uint8_t> content);

// Crypto "object blob is too short" for 11 bytes or fewer, "object decrypt failed (wrong key
// or tampered)" when the tag does not check.
Result<SecretBytes> decrypt_object_blob(const WorkspaceKey& workspace_key, std::span<const std::uint8_t> blob);

// The compact JSON of an EncryptedChange sealing `payload` (the compact RemoteChange).
Result<std::string> seal_change_envelope(const WorkspaceKey& workspace_key, std::string_view change_id,
                                         std::uint32_t epoch, std::string_view payload);

// An envelope checked and opened: its change id and the sealed payload's text.
struct OpenedEnvelope {
  std::string change_id;
  std::uint32_t epoch = 0;
  std::string payload;

  OpenedEnvelope() = default;
  OpenedEnvelope(const OpenedEnvelope&) = delete;
  OpenedEnvelope& operator=(const OpenedEnvelope&) = delete;
  OpenedEnvelope(OpenedEnvelope&&) = default;
  OpenedEnvelope& operator=(OpenedEnvelope&&) = default;
  ~OpenedEnvelope() { wipe_text(payload); }
};

// Reads the envelope, checks its format and nonce and decrypts it with the current workspace
// key (whatever epoch it names): Other with the JSON reader's text, Crypto "unsupported change
// envelope format", "change nonce must be 12 bytes", "base64 decode failed: …", "change
// decrypt failed (wrong key or tampered)".
Result<OpenedEnvelope> open_change_envelope(const WorkspaceKey& workspace_key, std::string_view envelope);

// The signed head of a device: the seven members in order, then the Ed25519 signature over
// their compact JSON.
struct SignedRelayHead {
  std::string format = "tessak.head.v1";
  std::string workspace_id;
  std::string device_id;
  std::uint32_t epoch = 0;
  std::uint64_t seq = 0;
  std::string head_change;
  std::string issued_at;
  std::string signature;

  // The seven members without the signature: exactly what is signed.
  json::Json signed_members() const;
};

Result<SignedRelayHead> build_signed_head(std::string_view workspace_id, const Ed25519SigningKey& signing_key,
                                          std::uint32_t epoch, std::uint64_t seq, std::string_view head_change,
                                          std::string_view issued_at);

}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<SignedRelayHead> {
  static constexpr auto record = describe_record<SignedRelayHead>(
      "SignedRelayHead", required("format", &SignedRelayHead::format),
      required("workspaceId", &SignedRelayHead::workspace_id), required("deviceId", &SignedRelayHead::device_id),
      required("epoch", &SignedRelayHead::epoch), required("seq", &SignedRelayHead::seq),
      required("headChange", &SignedRelayHead::head_change), required("issuedAt", &SignedRelayHead::issued_at),
      required("signature", &SignedRelayHead::signature));
};
}  // namespace tessak::json
