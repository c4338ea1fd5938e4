// tessak-label: threaded

#include "workspace/key_grant.hpp"

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "common/encoding/base64.hpp"
#include "common/encoding/hex.hpp"
#include "common/files.hpp"
#include "common/json/parse.hpp"
#include "common/time.hpp"
#include "support/isolated_home.hpp"
#include "workspace/local_device.hpp"
#include "workspace/manifest.hpp"
#include "workspace/workspace_open.hpp"

namespace tessak {
namespace {

using tessak::testing::IsolatedHome;

// Each 32-byte key is filled with a single byte, so any pair of distinct arguments gives a
// reproducible, distinct device.
DeviceKeys fixed_keys(std::uint8_t signing, std::uint8_t encryption) {
  return {Ed25519SigningKey::from_seed(SecretBytes(std::vector<std::uint8_t>(32, signing))).value(),
          X25519SecretKey::from_bytes(std::vector<std::uint8_t>(32, encryption)).value()};
}

class KeyGrantTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The device identity is loaded or created under root. It is held in an optional because it
    // only exists once SetUp has run.
    auto loaded = load_or_create_device(root, "box", "t");
    ASSERT_TRUE(loaded) << loaded.error().text();
    device.emplace(std::move(*loaded));
    // The first key epoch carries a fresh 32-byte workspace key, which the grants below seal.
    epoch.emplace(new_key_epoch(1, "local-owner", "t", "workspace_created"));
  }

  // Seals epoch 1's key to this device and signs the grant with this device's own key, so the
  // issuer and the recipient are the same device. issuedAt is fixed so that the signing body can
  // be written out in full below.
  WorkspaceKeyGrant self_grant(std::string_view role = "owner") {
    return issue_key_grant("ws_1", 1, epoch->workspace_key, "local-owner", device->identity, role,
                           device->keys.signing, "2026-01-01T00:00:00+00:00")
        .value();
  }

  // Rewrites one field of the stored grant the way an attacker with the folder could.
  void tamper(const std::function<void(json::Json&)>& change) {
    // The signature is not recomputed, so a change to any signed field should fail when the grant
    // is loaded.
    const auto path = key_grant_path(root, "local-owner", device->identity.device_id).value();
    auto grant = json::to_ordered_json(json::parse(read_file_text(path).value()).value());
    change(grant);
    std::ofstream(path, std::ios::trunc) << json::to_pretty(grant);
  }

  // Success becomes "opened", so one string comparison covers every outcome.
  std::string load_error() {
    auto key = load_workspace_key(folder(), "local-owner");
    return key ? "opened" : key.error().text();
  }

  IsolatedHome home;
  // The workspace root is a plain subdirectory of the isolated home.
  std::filesystem::path root = home.dir() / "ws";
  RootFolder folder() const { return workspace_folder_named(root).value(); }
  std::optional<LocalDevice> device;
  std::optional<NewKeyEpoch> epoch;
};

// Another build must derive the same key from the same inputs, or its grants would not open
// here: the vector was computed outside the project, with
//   openssl kdf -keylen 32 -kdfopt digest:SHA256 -kdfopt hexkey:11…11
//     -kdfopt hexinfo:<hex of "tessak.sealed-box.v1">22…22 33…33 HKDF
TEST(SealedBoxKey, MatchesAnHkdfVectorComputedOutsideTheProject) {
  const std::vector<std::uint8_t> shared(32, 0x11);
  const std::vector<std::uint8_t> ephemeral(32, 0x22);
  const std::vector<std::uint8_t> recipient(32, 0x33);
  // The key is derived from the X25519 shared secret together with the ephemeral and recipient
  // public keys. All three inputs are fixed bytes, so the result can be compared with a fixed hex
  // string.
  const auto key = sealed_box_key(X25519SharedSecret::from_bytes(shared).value(), ephemeral, recipient);
  ASSERT_TRUE(key);
  EXPECT_EQ(encode_hex(key->view()), "33a2db92813682a3470fd4dbc1f5318a88765ad7873739bc4f29d72da53147e5");
}

TEST_F(KeyGrantTest, SelfGrantOpensToTheSealedKey) {
  const auto grant = self_grant();
  EXPECT_EQ(epoch->workspace_key.size(), 32u);
  EXPECT_EQ(epoch->epoch.epoch, 1u);
  // The grant is filed at grants/<member>/<device>.json under the workspace's .tessak folder.
  ASSERT_TRUE(write_key_grant(folder(), grant));
  EXPECT_TRUE(std::filesystem::exists(root / ".tessak/team/grants/local-owner" / (device->identity.device_id + ".json")));
  auto key = load_workspace_key(folder(), "local-owner");
  ASSERT_TRUE(key) << key.error().text();
  EXPECT_EQ(*key, epoch->workspace_key);
  // The sealed ciphertext is 48 bytes, 16 more than the 32-byte workspace key it holds.
  EXPECT_EQ(decode_base64(grant.sealed_key.ciphertext).value().size(), 48u);
  // The issuing device is the one whose signing key signed the grant, here this device itself.
  EXPECT_EQ(grant.issued_by_device, device->identity.device_id);
}

TEST_F(KeyGrantTest, SigningBodyIsTheCompactGrantWithoutItsSignature) {
  const auto grant = self_grant();
  const auto body = grant_signing_body(grant).value();
  // The body is compact JSON with its fields in a fixed order and no signature field. Any change
  // to that order or spacing changes the bytes that are signed.
  EXPECT_EQ(body, R"({"format":"tessak.grant.v1","workspaceId":"ws_1","epoch":1,"memberId":"local-owner","deviceId":")" +
                      device->identity.device_id + R"(","role":"owner","sealedKey":{"ephemeralPublicKey":")" +
                      grant.sealed_key.ephemeral_public_key + R"(","nonce":")" + grant.sealed_key.nonce +
                      R"(","ciphertext":")" + grant.sealed_key.ciphertext +
                      R"("},"issuedAt":"2026-01-01T00:00:00+00:00","issuedByDevice":")" + device->identity.device_id + "\"}");
  const auto signature = decode_base64(grant.signature).value();
  // The signature verifies over the raw bytes of exactly this body.
  EXPECT_TRUE(verify_device_signature(device->identity.signing_public_key,
                                      std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()),
                                      signature));
}

TEST_F(KeyGrantTest, TamperedGrantsAreRefused) {
  ASSERT_TRUE(write_key_grant(folder(), self_grant()));
  const auto original = read_file_text(key_grant_path(root, "local-owner", device->identity.device_id).value()).value();
  // Between cases the original text is written back, so each case starts from a grant that opens.
  const auto restore = [&] {
    std::ofstream(key_grant_path(root, "local-owner", device->identity.device_id).value(), std::ios::trunc) << original;
  };
  struct Case {
    std::function<void(json::Json&)> change;
    const char* error;
  };
  // The errors show the order of the checks. The format is checked before the issuer (the v2 case
  // changes both), the issuer before the signature, and the signature length before verification.
  // The signature is checked before the sealed box, since a short nonce only shows up as a
  // signature failure. A missing signature is a parse error whose position depends on the
  // pretty-printed layout.
  const Case cases[] = {
      {[](json::Json& g) { g["role"] = "owneR"; }, "crypto error: device signature verification failed"},
      {[](json::Json& g) { g["epoch"] = 2; }, "crypto error: device signature verification failed"},
      {[](json::Json& g) {
         g["format"] = "tessak.grant.v2";
         g["issuedByDevice"] = "dev_0000000000000000";
       },
       "crypto error: unsupported grant format"},
      {[](json::Json& g) { g["issuedByDevice"] = "dev_0000000000000000"; },
       "crypto error: grant issuer does not match the provided device"},
      {[](json::Json& g) { g["signature"] = encode_base64(std::vector<std::uint8_t>(63, 1)); },
       "crypto error: grant signature must be 64 bytes"},
      {[](json::Json& g) { g["sealedKey"]["nonce"] = encode_base64(std::vector<std::uint8_t>(11, 1)); },
       "crypto error: device signature verification failed"},
      {[](json::Json& g) { g.erase("signature"); }, "missing field `signature` at line 15 column 1"},
  };
  for (const auto& c : cases) {
    tamper(c.change);
    EXPECT_EQ(load_error(), c.error);
    restore();
  }
  // After the last restore, the untouched grant opens again.
  EXPECT_EQ(load_error(), "opened");
}

// The issuing device follows the signing key passed in, so the grant names the other device as
// issuer. Since no manifest binds that device, loading refuses it.
TEST_F(KeyGrantTest, AGrantIssuedByAnotherDeviceIsRefused) {
  const auto other = fixed_keys(3, 4);
  const auto grant = issue_key_grant("ws_1", 1, epoch->workspace_key, "local-owner", device->identity, "owner",
                                     other.signing, "t")
                         .value();
  ASSERT_TRUE(write_key_grant(folder(), grant));
  EXPECT_EQ(load_error(), "crypto error: grant issuer does not match the provided device");
}

// Approvals and key rotations seal the key to this device from another member's device: such
// a grant opens only when the manifest binds its issuer to an active owner or admin and its
// signature verifies with the key the manifest records for that member.
TEST_F(KeyGrantTest, GrantsFromAnotherDeviceOpenOnlyFromAnActiveManagerOfThisWorkspace) {
  struct Issuer {
    std::string member;
    WorkspaceRole role;
    std::string status;
    DeviceKeys keys;
    DeviceIdentity identity;
  };
  std::vector<Issuer> issuers;
  // Each issuer signs with seed and encrypts with seed + 1. Seeds 3 to 14 give the stranger and
  // every issuer a distinct device.
  auto add = [&](std::string member, WorkspaceRole role, std::string status, std::uint8_t seed) {
    auto keys = fixed_keys(seed, seed + 1);
    auto identity = new_device_identity(keys, member, "t").value();
    issuers.push_back({std::move(member), role, std::move(status), std::move(keys), std::move(identity)});
  };
  add("adm", WorkspaceRole::Admin, "active", 3);
  add("op", WorkspaceRole::Operator, "active", 5);
  add("rd", WorkspaceRole::Reader, "active", 7);
  add("au", WorkspaceRole::Auditor, "active", 9);
  // An admin whose status is not "active".
  add("idle", WorkspaceRole::Admin, "suspended", 11);
  // These keys appear nowhere in the manifest.
  const auto stranger = fixed_keys(13, 14);

  auto manifest = new_manifest("Team");
  manifest.id = "ws_1";
  // The first member, the local owner, is bound to this device, so this device is the recipient of
  // grants filed under local-owner.
  manifest.team.members.front().device_id = device->identity.device_id;
  manifest.team.members.front().signing_public_key = device->identity.signing_public_key;
  for (const auto& issuer : issuers) {
    WorkspaceMember member;
    member.id = issuer.member;
    member.display_name = issuer.member;
    member.role = issuer.role;
    member.status = issuer.status;
    member.added_at = "t";
    member.device_id = issuer.identity.device_id;
    member.signing_public_key = issuer.identity.signing_public_key;
    manifest.team.members.push_back(std::move(member));
  }
  // load_workspace_key reads this manifest to find out who issued each grant.
  ASSERT_TRUE(write_manifest(root, manifest));

  // A grant for this device under the local owner, issued by `from`, changed by `change`, then
  // signed by `signer`.
  auto grant_from = [&](const DeviceKeys& from, const DeviceKeys& signer,
                        const std::function<void(WorkspaceKeyGrant&)>& change) {
    // Each grant is issued, then altered, then signed again by `signer`, so every case fails at
    // one chosen check rather than at the signature.
    auto grant = issue_key_grant("ws_1", 1, epoch->workspace_key, "local-owner", device->identity, "owner",
                                 from.signing, "t")
                     .value();
    change(grant);
    const auto body = grant_signing_body(grant).value();
    grant.signature = encode_base64(
        signer.signing.sign(std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size())).value());
    return grant;
  };
  const auto& admin = issuers[0].keys;
  const auto as_is = [](WorkspaceKeyGrant&) {};
  const std::string issuer_text = "crypto error: grant issuer does not match the provided device";
  const struct {
    const char* name;
    WorkspaceKeyGrant grant;
    std::string expected;
  } cases[] = {
      {"active admin", grant_from(admin, admin, as_is), "opened"},
      {"operator", grant_from(issuers[1].keys, issuers[1].keys, as_is), issuer_text},
      {"reader", grant_from(issuers[2].keys, issuers[2].keys, as_is), issuer_text},
      {"auditor", grant_from(issuers[3].keys, issuers[3].keys, as_is), issuer_text},
      {"admin who is not active", grant_from(issuers[4].keys, issuers[4].keys, as_is), issuer_text},
      {"unbound device", grant_from(stranger, stranger, as_is), issuer_text},
      {"admin's name, another key's signature", grant_from(admin, stranger, as_is),
       "crypto error: device signature verification failed"},
      {"another workspace", grant_from(admin, admin, [](auto& g) { g.workspace_id = "ws_2"; }), issuer_text},
      {"another device", grant_from(admin, admin, [](auto& g) { g.device_id = "dev_0011223344556677"; }),
       issuer_text},
      {"tampered sealed box",
       grant_from(admin, admin,
                  [](auto& g) {
                    auto bytes = decode_base64(g.sealed_key.ciphertext).value();
                    bytes[0] ^= 1;
                    g.sealed_key.ciphertext = encode_base64(bytes);
                  }),
       "crypto error: sealed-box open failed (wrong device or tampered)"},
  };
  const auto grant_file = key_grant_path(root, "local-owner", device->identity.device_id).value();
  // The directories are made by hand because the grant is written directly rather than through
  // write_key_grant.
  std::filesystem::create_directories(grant_file.parent_path());
  for (const auto& c : cases) {
    // Filed under this device whatever device the grant names.
    ASSERT_TRUE(write_file_atomic(grant_file, json::to_pretty(json::write(c.grant)))) << c.name;
    const auto before = read_file_text(grant_file).value();
    const auto manifest_before = read_file_text(manifest_path(root)).value();
    // Whether loading opens the grant or refuses it, it must leave both the grant file and the
    // manifest unchanged.
    EXPECT_EQ(load_error(), c.expected) << c.name;
    EXPECT_EQ(read_file_text(grant_file).value(), before) << c.name;
    EXPECT_EQ(read_file_text(manifest_path(root)).value(), manifest_before) << c.name;
  }
}

TEST_F(KeyGrantTest, AGrantSealedToAnotherDeviceDoesNotOpen) {
  const auto other = fixed_keys(3, 4);
  auto other_identity = new_device_identity(other, "other", "t").value();
  auto grant = issue_key_grant("ws_1", 1, epoch->workspace_key, "local-owner", other_identity, "owner",
                               device->keys.signing, "t")
                   .value();
  // Filed under this device and signed by it, but sealed to the other device's key.
  grant.device_id = device->identity.device_id;
  const auto body = grant_signing_body(grant).value();
  grant.signature = encode_base64(
      device->keys.signing.sign(std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size())).value());
  ASSERT_TRUE(write_key_grant(folder(), grant));
  EXPECT_EQ(load_error(), "crypto error: sealed-box open failed (wrong device or tampered)");
}

TEST_F(KeyGrantTest, LowOrderKeysNeverBecomeKeys) {
  auto low_order = device->identity;
  low_order.encryption_public_key = encode_base64(std::vector<std::uint8_t>(32, 0));
  auto sealed = issue_key_grant("ws_1", 1, epoch->workspace_key, "local-owner", low_order, "owner",
                                device->keys.signing, "t");
  // Issuing to this encryption key is refused with a Crypto error instead of producing a grant.
  ASSERT_FALSE(sealed);
  EXPECT_EQ(sealed.error().kind(), ErrorKind::Crypto);

  auto grant = self_grant();
  // The ephemeral key is replaced and the grant signed again, so the failure comes from opening
  // the sealed box, not from verification.
  grant.sealed_key.ephemeral_public_key = encode_base64(std::vector<std::uint8_t>(32, 0));
  const auto body = grant_signing_body(grant).value();
  grant.signature = encode_base64(
      device->keys.signing.sign(std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size())).value());
  ASSERT_TRUE(write_key_grant(folder(), grant));
  EXPECT_EQ(load_error(), "crypto error: sealed-box open failed (wrong device or tampered)");
}

TEST_F(KeyGrantTest, SigningKeysThatAreNotCurvePointsAreRefused) {
  const std::string not_a_point = encode_base64(std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // The message is empty and the signature is 64 zero bytes, yet the error names the signing key,
  // so the key is checked before anything else.
  auto verified = verify_device_signature(not_a_point, {}, std::vector<std::uint8_t>(64, 0));
  ASSERT_FALSE(verified);
  EXPECT_TRUE(verified.error().text().starts_with("crypto error: invalid signing key: ")) << verified.error().text();
}

TEST_F(KeyGrantTest, MissingGrantsAndPathLikeIdsAreRefused) {
  // Before any grant is written, loading reports that this device has none.
  EXPECT_EQ(load_error(), "no key grant for this device");
  // Ids with ".." parts are refused when the path is built, while a long hex member id is
  // accepted.
  EXPECT_FALSE(key_grant_path(root, "../escape", device->identity.device_id));
  EXPECT_FALSE(key_grant_path(root, "local-owner", "../../x"));
  EXPECT_FALSE(key_grant_path(root, "..", device->identity.device_id));
  EXPECT_TRUE(key_grant_path(root, "mem_0123456789abcdef0123456789abcdef", device->identity.device_id));
}

}  // namespace
}  // namespace tessak
