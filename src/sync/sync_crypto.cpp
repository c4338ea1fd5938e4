/*
 * Seals and opens what sync sends through the relay, and signs device heads. Objects and change
 * payloads are both encrypted with AES-GCM under the workspace key, using a nonce derived from the
 * content itself, so the same input always seals to the same output. An object blob is the nonce
 * followed by the ciphertext and is named by the SHA-256 of that blob. A change goes into a JSON
 * envelope carrying the base64 nonce and ciphertext. A head is filled in, its members other than
 * the signature are written as compact JSON, and that text is signed with the device's Ed25519
 * key.
 */
#include "sync/sync_crypto.hpp"

#include <algorithm>

#include "common/crypto/hkdf.hpp"
#include "common/crypto/sha256.hpp"
#include "common/encoding/base64.hpp"
#include "common/encoding/hex.hpp"
#include "workspace/sync_access.hpp"

namespace tessak {
namespace {

constexpr std::string_view kEnvelopeFormat = "tessak.sync.change.v1";
constexpr std::string_view kHeadFormat = "tessak.head.v1";

// Views the text's characters as bytes without copying; the span is valid only while the text is.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The envelope of one change as the relay stores it.
struct EncryptedChange {
  std::string format;
  std::string change_id;
  std::uint32_t epoch = 0;
  std::string nonce;
  std::string ciphertext;
};

}  // namespace
}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<EncryptedChange> {
  static constexpr auto record = describe_record<EncryptedChange>(
      "EncryptedChange", required("format", &EncryptedChange::format),
      required("changeId", &EncryptedChange::change_id), required("epoch", &EncryptedChange::epoch),
      required("nonce", &EncryptedChange::nonce), required("ciphertext", &EncryptedChange::ciphertext));
};
}  // namespace tessak::json

namespace tessak {

Result<Nonce> derive_sync_nonce(const WorkspaceKey& workspace_key, std::span<const std::uint8_t> plaintext,
                                std::string_view label) {
  // An empty note is ordinary content; the KDF must still see a key buffer, not a null pointer.
  static constexpr std::uint8_t kNothing = 0;
  if (plaintext.empty()) plaintext = std::span<const std::uint8_t>(&kNothing, 0);
  // The plaintext is the input key material, the workspace key is the salt and the label is the
  // info. Objects and changes with identical bytes therefore still get different nonces.
  const auto derived = TRY(hkdf_sha256(plaintext, workspace_key.view(), bytes_of(label), Nonce::kSize));
  return Nonce::from_bytes(derived.view());
}

std::string sha256_content_id(std::span<const std::uint8_t> bytes) { return "sha256:" + encode_hex(sha256(bytes)); }

Result<SealedObject> seal_object_blob(const WorkspaceKey& workspace_key,
                                      std::span<const std::uint8_t> content) {
  const auto nonce = TRY(derive_sync_nonce(workspace_key, content, kObjectNonceLabel));
  const auto ciphertext = TRY(aes_gcm_seal(workspace_key.aes_key(), nonce, content));
  SealedObject out;
  out.blob.reserve(nonce.size() + ciphertext.size());
  out.blob.append(reinterpret_cast<const char*>(nonce.data()), nonce.size());
  out.blob.append(reinterpret_cast<const char*>(ciphertext.data()), ciphertext.size());
  // The id is the hash of the sealed blob rather than of the content. Because sealing is
  // deterministic, equal content under one key yields the same blob and so the same id.
  out.relay_id = sha256_content_id(bytes_of(out.blob));
  return out;
}

Result<SecretBytes> decrypt_object_blob(const WorkspaceKey& workspace_key,
                                        std::span<const std::uint8_t> blob) {
  // Blobs of 11 bytes or fewer are refused here. Any longer blob is split into its first
  // Nonce::kSize bytes as the nonce and the rest as ciphertext with tag.
  if (blob.size() <= 11) return fail(AppError::crypto("object blob is too short"));
  const Nonce nonce = TRY(Nonce::from_bytes(blob.first(Nonce::kSize)));
  auto plaintext = aes_gcm_open(workspace_key.aes_key(), nonce, blob.subspan(Nonce::kSize));
  if (!plaintext) return fail(AppError::crypto("object decrypt failed (wrong key or tampered)"));
  return std::move(*plaintext);
}

Result<std::string> seal_change_envelope(const WorkspaceKey& workspace_key, std::string_view change_id,
                                         std::uint32_t epoch, std::string_view payload) {
  const auto nonce = TRY(derive_sync_nonce(workspace_key, bytes_of(payload), kChangeNonceLabel));
  const auto ciphertext = TRY(aes_gcm_seal(workspace_key.aes_key(), nonce, bytes_of(payload)));
  // The change id and epoch stand in clear JSON beside the base64 nonce and ciphertext; only the
  // payload is encrypted.
  const EncryptedChange envelope{std::string(kEnvelopeFormat), std::string(change_id), epoch, encode_base64(nonce),
                                 encode_base64(ciphertext)};
  return json::to_compact(json::write(envelope));
}

Result<OpenedEnvelope> open_change_envelope(const WorkspaceKey& workspace_key, std::string_view envelope) {
  const auto sealed = TRY(json::read_text<EncryptedChange>(envelope));
  // The format is checked before anything is decoded, so an envelope of another format fails with
  // its own message.
  if (sealed.format != kEnvelopeFormat) return fail(AppError::crypto("unsupported change envelope format"));
  const auto nonce_bytes = TRY(decode_base64(sealed.nonce));
  // The length is checked here so that a wrong-size nonce is reported with this message rather
  // than Nonce::from_bytes's.
  if (nonce_bytes.size() != Nonce::kSize) return fail(AppError::crypto("change nonce must be 12 bytes"));
  const Nonce nonce = TRY(Nonce::from_bytes(nonce_bytes));
  const auto ciphertext = TRY(decode_base64(sealed.ciphertext));
  auto plaintext = aes_gcm_open(workspace_key.aes_key(), nonce, ciphertext);
  if (!plaintext) return fail(AppError::crypto("change decrypt failed (wrong key or tampered)"));
  OpenedEnvelope out;
  out.change_id = sealed.change_id;
  out.epoch = sealed.epoch;
  // The decrypted bytes are copied into a string; OpenedEnvelope's destructor wipes that copy.
  out.payload.assign(reinterpret_cast<const char*>(plaintext->data()), plaintext->size());
  return out;
}

json::Json SignedRelayHead::signed_members() const {
  auto members = json::write(*this);
  // The signature member is removed from the head's full JSON, so what is signed is every other
  // member.
  members.erase("signature");
  return members;
}

Result<SignedRelayHead> build_signed_head(std::string_view workspace_id, const Ed25519SigningKey& signing_key,
                                          std::uint32_t epoch, std::uint64_t seq, std::string_view head_change,
                                          std::string_view issued_at) {
  SignedRelayHead head;
  head.format = kHeadFormat;
  head.workspace_id = workspace_id;
  head.device_id = device_id_for_key(signing_key.public_key());
  head.epoch = epoch;
  head.seq = seq;
  head.head_change = head_change;
  head.issued_at = issued_at;
  // The body is serialized from the head's members just before signing. Changing any member after
  // this line would make the signature no longer match.
  const auto body = json::to_compact(head.signed_members());
  const auto signature = TRY(signing_key.sign(bytes_of(body)));
  head.signature = encode_base64(signature);
  return head;
}

}  // namespace tessak
