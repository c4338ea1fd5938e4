/*
 * Checks the sync encryption against fixed keys: object blobs and change envelopes must match
 * bytes computed outside this program, open back to what was sealed, and be refused with exact
 * messages when cut short, altered or read under another key. Signed heads are checked by
 * rebuilding the signed JSON text by hand and verifying the signature over it. The test key is
 * bytes 0 to 31, so every expected value is reproducible.
 */
#include "sync/sync_crypto.hpp"

#include <gtest/gtest.h>

#include "common/crypto/ed25519.hpp"
#include "common/encoding/base64.hpp"
#include "common/encoding/hex.hpp"
#include "workspace/device_identity.hpp"

namespace tessak {
namespace {

std::vector<std::uint8_t> test_key_bytes() {
  std::vector<std::uint8_t> key(32);
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
  return key;
}

// The 32 bytes are accepted by from_bytes, so value() does not throw here.
WorkspaceKey test_key() { return WorkspaceKey::from_bytes(test_key_bytes()).value(); }

// The test key with one bit changed in byte `at`.
WorkspaceKey other_key_than_test_key(std::size_t at) {
  auto bytes = test_key_bytes();
  // Flipping the lowest bit gives a key that differs from the test key in exactly one bit.
  bytes[at] ^= 1;
  return WorkspaceKey::from_bytes(bytes).value();
}

// A view with no copy: the text must outlive the returned span.
std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Expected values computed outside this program (Python hmac and the cryptography package).
TEST(SyncCrypto, ObjectBlobHasTheExactKnownBytes) {
  const auto key = test_key();
  // The nonce depends on key, content and label; the sealed blob below begins with this same hex.
  EXPECT_EQ(encode_hex(derive_sync_nonce(key, bytes("hello note"), kObjectNonceLabel).value()),
            "f744a7b1a8a369fbdddd9ed9");
  EXPECT_EQ(encode_hex(derive_sync_nonce(key, {}, kChangeNonceLabel).value()), "48234f0c8cdafb4c8f0a2550");

  const auto sealed = seal_object_blob(key, bytes("hello note")).value();
  EXPECT_EQ(encode_hex(bytes(sealed.blob)),
            "f744a7b1a8a369fbdddd9ed9fae9bf4eade5386aac50ecc00691948faa4e0f676d7892d02ba2");
  EXPECT_EQ(sealed.relay_id, "sha256:e7d7c2445f79c2f86736ae09cdf4b6aab874727191314754ec09f8043662fe73");
  // Sealing the same content twice gives the same blob, because the nonce is derived rather than
  // drawn at random.
  EXPECT_EQ(seal_object_blob(key, bytes("hello note"))->blob, sealed.blob);

  const auto opened = decrypt_object_blob(key, bytes(sealed.blob)).value();
  EXPECT_EQ(std::string(opened.view().begin(), opened.view().end()), "hello note");
  const auto empty = seal_object_blob(key, {}).value();
  // Empty content still yields 28 bytes: the 12-byte nonce plus 16 more.
  EXPECT_EQ(empty.blob.size(), 28u);
  EXPECT_EQ(decrypt_object_blob(key, bytes(empty.blob))->size(), 0u);
}

TEST(SyncCrypto, ObjectBlobRefusals) {
  const auto key = test_key();
  auto blob = seal_object_blob(key, bytes("hello note"))->blob;
  // Eleven bytes cannot even hold the 12-byte nonce, so the length check refuses it before any
  // decryption.
  EXPECT_EQ(decrypt_object_blob(key, bytes(blob.substr(0, 11))).error().text(), "crypto error: object blob is too short");
  // One bit flipped in the last byte must fail authentication rather than yield altered text.
  blob.back() ^= 1;
  EXPECT_EQ(decrypt_object_blob(key, bytes(blob)).error().text(),
            "crypto error: object decrypt failed (wrong key or tampered)");
  const auto other_key = other_key_than_test_key(0);
  EXPECT_EQ(decrypt_object_blob(other_key, bytes(seal_object_blob(key, bytes("x"))->blob)).error().text(),
            "crypto error: object decrypt failed (wrong key or tampered)");
}

TEST(SyncCrypto, EnvelopeHasTheExactKnownBytesAndOpens) {
  const auto key = test_key();
  const std::string payload = R"({"change":{"changeId":"chg_1"},"objectHash":null})";
  const auto envelope = seal_change_envelope(key, "chg_1", 7, payload).value();
  EXPECT_EQ(envelope,
            R"({"format":"tessak.sync.change.v1","changeId":"chg_1","epoch":7,"nonce":"l9EHEf6qsHHFKzex",)"
            R"("ciphertext":"AGnuO5jpGXQ0poY0iNyshLcJtS8NZ+iwYd7igWfTttzul/ch2IEkKRWAV2p9gOSzScYn95doL+dNMD7QYCg7fBQ="})");
  const auto opened = open_change_envelope(key, envelope).value();
  EXPECT_EQ(opened.change_id, "chg_1");
  EXPECT_EQ(opened.epoch, 7u);
  EXPECT_EQ(opened.payload, payload);
}

TEST(SyncCrypto, EnvelopeRefusals) {
  const auto key = test_key();
  const auto other_key = other_key_than_test_key(5);
  const auto good = seal_change_envelope(key, "chg_1", 1, "{}").value();
  auto replace = [&](std::string_view from, std::string_view to) {
    std::string text = good;
    // Replaces only the first match, and expects `from` to occur in the good envelope.
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // The actual nonce text is read back so the cases below can replace it wherever it sits.
  const std::string nonce = nlohmann::json::parse(good)["nonce"];
  const std::pair<std::string, std::string> cases[] = {
      {"not json", "expected ident at line 1 column 2"},
      {replace("tessak.sync.change.v1", "tessak.sync.change.v2"), "crypto error: unsupported change envelope format"},
      {replace(nonce, "AAAA"), "crypto error: change nonce must be 12 bytes"},
      {replace(nonce, "!!"), "crypto error: base64 decode failed: "},
      {replace("\"epoch\":1", "\"epoch\":-1"), "invalid value: integer `-1`, expected u32 at line 1 column"},
      {replace("\"epoch\":1", "\"epoch\":4294967296"), "invalid value: integer `4294967296`, expected u32"},
      {R"({"format":"tessak.sync.change.v1","changeId":"c","epoch":1,"nonce":"AAAA"})", "missing field `ciphertext`"},
  };
  for (const auto& [envelope, expected] : cases) {
    const auto opened = open_change_envelope(key, envelope);
    ASSERT_FALSE(opened) << envelope;
    // Only a prefix is compared, because parse messages end with a position that varies.
    EXPECT_TRUE(opened.error().text().starts_with(expected)) << opened.error().text();
  }
  // Every plain field is well formed here, so only the decryption under a key differing in byte 5
  // can fail.
  EXPECT_EQ(open_change_envelope(other_key, good).error().text(),
            "crypto error: change decrypt failed (wrong key or tampered)");
}

TEST(SyncCrypto, HeadIsSignedOverTheSevenMembersInOrder) {
  SecretBytes seed(32);
  // The seed runs 200, 199, … down to 169, giving a fixed signing key.
  for (std::size_t i = 0; i < 32; ++i) seed.data()[i] = static_cast<std::uint8_t>(200 - i);
  const auto key = Ed25519SigningKey::from_seed(std::move(seed)).value();
  const auto head = build_signed_head("ws_1", key, 3, 12, "chg_9", "2026-12-14T10:00:00+00:00").value();
  const std::string device_id = device_id_for_key(key.public_key());
  const std::string signed_text = R"({"format":"tessak.head.v1","workspaceId":"ws_1","deviceId":")" + device_id +
                                  R"(","epoch":3,"seq":12,"headChange":"chg_9","issuedAt":"2026-12-14T10:00:00+00:00"})";
  EXPECT_EQ(json::to_compact(head.signed_members()), signed_text);
  const std::string body = json::to_compact(json::write(head));
  // The written head is the signed text with the signature added as an eighth member before the
  // closing brace.
  EXPECT_EQ(body, signed_text.substr(0, signed_text.size() - 1) + R"(,"signature":")" + head.signature + "\"}");
  const auto signature = decode_base64(head.signature).value();
  EXPECT_TRUE(ed25519_verify(key.public_key(), bytes(signed_text), signature));
  // The signature covers the seven members only, so it must not verify over the full body.
  EXPECT_FALSE(ed25519_verify(key.public_key(), bytes(body), signature));
}

}  // namespace
}  // namespace tessak
