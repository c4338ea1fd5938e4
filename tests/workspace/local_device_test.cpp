/*
 * Tests how a workspace folder gets the device for this machine. load_or_create_device makes a
 * signing and an encryption key, writes a public identity file and a wrapped secret file into the
 * device folder, and keeps the wrapping key as one item in the isolated key store. Later loads
 * reuse the secret file whose key-store item exists. Candidates whose item is missing, or which
 * cannot be read, are passed over untouched, and a plain unwrapped secret file is rewrapped in
 * place. The last test checks the fingerprint, the device label and the rules for importing an
 * identity made elsewhere.
 */
#include "workspace/local_device.hpp"

#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "common/encoding/base64.hpp"
#include "common/files.hpp"
#include "common/json/parse.hpp"
#include "support/isolated_home.hpp"
#include "workspace/key_grant.hpp"
#include "workspace/workspace_open.hpp"

namespace tessak {
namespace {

using tessak::testing::IsolatedHome;

// Returns an empty list for a missing directory. The sort makes results independent of directory
// iteration order, so tests can compare whole lists.
std::vector<std::filesystem::path> files_under(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  if (!std::filesystem::exists(dir)) return out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) out.push_back(entry.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

class LocalDeviceTest : public ::testing::Test {
 protected:
  // Every call passes the same label and timestamp. Because a reused device keeps its stored
  // label, the label in a result shows which call wrote the identity file.
  Result<LocalDevice> load() { return load_or_create_device(root, "box", "2026-01-01T00:00:00+00:00"); }
  // The folder of wrapping-key items in the isolated key store, one file per item, named by
  // keychain_account.
  std::filesystem::path key_store_items() const {
    return home.key_store() / "com.tessak.desktop.device-wrapping";
  }

  IsolatedHome home;
  std::filesystem::path root = home.dir() / "ws";
};

TEST_F(LocalDeviceTest, FirstLoadMakesTheDeviceAndLaterLoadsReuseIt) {
  auto device = load();
  ASSERT_TRUE(device) << device.error().text();
  const std::string id = device->identity.device_id;
  EXPECT_TRUE(is_device_id(id)) << id;
  // After the first load the device folder holds exactly two files: the public <id>.json and the
  // secret local-<id>.json.
  EXPECT_EQ(files_under(device_dir(root)),
            (std::vector<std::filesystem::path>{device_dir(root) / (id + ".json"), device_dir(root) / ("local-" + id + ".json")}));
  const auto items = files_under(key_store_items());
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].filename().string(), keychain_account(root, id));
  // The key-store item name has a fixed length of 39 characters.
  EXPECT_EQ(items[0].filename().string().size(), 39u);

  const auto identity_text = read_file_text(device_dir(root) / (id + ".json")).value();
  // The identity file is compared byte for byte: fixed key order, two-space indent and no trailing
  // newline.
  EXPECT_EQ(identity_text, "{\n  \"format\": \"tessak.device.v1\",\n  \"deviceId\": \"" + id +
                               "\",\n  \"label\": \"box\",\n  \"signingPublicKey\": \"" + device->identity.signing_public_key +
                               "\",\n  \"encryptionPublicKey\": \"" + device->identity.encryption_public_key +
                               "\",\n  \"createdAt\": \"2026-01-01T00:00:00+00:00\"\n}");
  EXPECT_TRUE(verify_device_identity(device->identity));

  const auto modified = std::filesystem::last_write_time(device_dir(root) / (id + ".json"));
  // A different label and timestamp change nothing. The stored identity and keys come back, the
  // public file keeps its write time, and no second key-store item is made.
  auto again = load_or_create_device(root, "other label", "2027-01-01T00:00:00+00:00");
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(again->identity.device_id, id);
  EXPECT_EQ(again->identity.label, "box");
  EXPECT_EQ(again->keys.signing.public_key(), device->keys.signing.public_key());
  EXPECT_EQ(std::filesystem::last_write_time(device_dir(root) / (id + ".json")), modified);
  EXPECT_EQ(files_under(key_store_items()).size(), 1u);
}

TEST_F(LocalDeviceTest, SecretFileIsWrappedAndItsKeyLivesOnlyInTheKeyStore) {
  const auto device = load().value();
  const std::string id = device.identity.device_id;
  const auto secret_text = read_file_text(device_dir(root) / ("local-" + id + ".json")).value();
  const auto parsed = json::to_ordered_json(json::parse(secret_text).value());
  std::vector<std::string> keys;
  for (const auto& [key, value] : parsed.items()) keys.push_back(key);
  // The secret file's keys appear in this order, and no plain key fields remain.
  EXPECT_EQ(keys, (std::vector<std::string>{"format", "deviceId", "protected", "nonce", "ciphertext"}));
  EXPECT_EQ(parsed["format"], "tessak.device.secret.v1");
  EXPECT_EQ(parsed["protected"], true);
  // A 12-byte nonce.
  EXPECT_EQ(decode_base64(parsed["nonce"].get<std::string>()).value().size(), 12u);

  const std::string seed = encode_base64(device.keys.signing.seed().view());
  const std::string wrapping = read_file_text(key_store_items() / keychain_account(root, id)).value();
  // The item holds the 32-byte key as base64: 4 × ceil(32 / 3) = 44 characters.
  EXPECT_EQ(wrapping.size(), 44u);
  EXPECT_EQ(decode_key32(wrapping).value().size(), 32u);
  // Neither the device keys nor the wrapping key appear anywhere in the workspace folder.
  for (const auto& file : files_under(root)) {
    const auto text = read_file_text(file).value();
    EXPECT_EQ(text.find(seed), std::string::npos) << file;
    EXPECT_EQ(text.find(wrapping), std::string::npos) << file;
  }
}

TEST_F(LocalDeviceTest, DamagedKeyStoreItemsAreErrors) {
  const auto id = load().value().identity.device_id;
  // A damaged item makes the load fail rather than quietly creating a new device. Both the
  // non-base64 text and the 31-byte key are refused, and the device folder still holds its two
  // files.
  std::ofstream(key_store_items() / keychain_account(root, id), std::ios::trunc) << "not base64!";
  EXPECT_TRUE(load().error().text().starts_with("crypto error: base64 decode failed: "));
  std::ofstream(key_store_items() / keychain_account(root, id), std::ios::trunc) << encode_base64(std::vector<std::uint8_t>(31, 1));
  EXPECT_EQ(load().error().text(), "crypto error: expected 32-byte key");
  EXPECT_EQ(files_under(device_dir(root)).size(), 2u);
}

// A secret file whose wrapping key this machine's key store lacks is another installation's
// (the folder is shared) or a lost one: it is passed over and left as it is.
TEST_F(LocalDeviceTest, DevicesWhoseKeyStoreItemIsMissingHereArePassedOver) {
  const auto first = load().value();
  const auto files_before = files_under(device_dir(root));
  std::map<std::filesystem::path, std::string> texts;
  for (const auto& file : files_before) texts[file] = read_file_text(file).value();
  // Clearing the whole key store leaves the first device's secret file with no item on this
  // machine.
  std::filesystem::remove_all(home.key_store());

  auto second = load();
  ASSERT_TRUE(second) << second.error().text();
  EXPECT_NE(second->identity.device_id, first.identity.device_id);
  // The new device adds its own pair, making four files, and the first device's files keep their
  // exact text.
  EXPECT_EQ(files_under(device_dir(root)).size(), 4u);
  for (const auto& [file, text] : texts) EXPECT_EQ(read_file_text(file).value(), text) << file;
  // From then on the new device is this machine's, whichever file the folder lists first.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(load().value().identity.device_id, second->identity.device_id);
}

TEST_F(LocalDeviceTest, PlainSecretFileIsRewrappedInPlaceKeepingItsIdentity) {
  // Fixed seeds give a known key pair, so the rewrapped file can be checked against it.
  const auto made = DeviceKeys{Ed25519SigningKey::from_seed(SecretBytes(std::vector<std::uint8_t>(32, 7))).value(),
                               X25519SecretKey::from_bytes(std::vector<std::uint8_t>(32, 9)).value()};
  const auto identity = new_device_identity(made, "old", "t").value();
  const auto path = device_dir(root) / "local-legacy.json";
  std::filesystem::create_directories(device_dir(root));
  // The plain form stores both secret keys in base64 with protected false. The format value "x" is
  // still accepted on this path.
  const std::string plain = R"({"format":"x","deviceId":")" + identity.device_id + R"(","protected":false,"signingSecretKey":")" +
                            encode_base64(made.signing.seed().view()) + R"(","encryptionSecretKey":")" +
                            encode_base64(made.encryption_secret.view()) + R"("})";
  std::ofstream(path) << plain;
  auto device = load();
  ASSERT_TRUE(device) << device.error().text();
  EXPECT_EQ(device->identity.device_id, identity.device_id);
  // No public file existed, so this call writes one with its own label.
  EXPECT_EQ(device->identity.label, "box");  // the missing public file was made by this call
  EXPECT_EQ(device->keys.signing.public_key(), made.signing.public_key());
  const auto rewritten = read_file_text(path).value();
  // The same path is rewritten in the wrapped form, with no plain secret field left.
  EXPECT_NE(rewritten.find("\"protected\": true"), std::string::npos);
  EXPECT_EQ(rewritten.find("signingSecretKey"), std::string::npos);
  // The reload finds the device through the key-store item made when the file was rewrapped.
  auto reloaded = load();
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(reloaded->identity.device_id, identity.device_id);
}

TEST_F(LocalDeviceTest, PlainFileWithoutAKeyIsAnErrorAndStaysUnchanged) {
  std::filesystem::create_directories(device_dir(root));
  // A plain file that has a signing key but no encryption key.
  const std::string plain = R"({"format":"x","deviceId":"dev_0011223344556677","protected":false,"signingSecretKey":"AAAA"})";
  std::ofstream(device_dir(root) / "local-dev_0011223344556677.json") << plain;
  // This candidate is an error, not passed over, and the file is left unchanged.
  EXPECT_EQ(load().error().text(), "crypto error: device encryption key is missing");
  EXPECT_EQ(read_file_text(device_dir(root) / "local-dev_0011223344556677.json").value(), plain);
}

TEST_F(LocalDeviceTest, UnreadableCandidatesArePassedOver) {
  std::filesystem::create_directories(device_dir(root));
  // Three candidates that cannot be this machine's device: a key-protection file, malformed JSON,
  // and a wrapped file whose deviceId is a relative path.
  std::ofstream(device_dir(root) / "local-key-protection.json") << R"({"format":"tessak.key-protection.v1","salt":"x"})";
  std::ofstream(device_dir(root) / "local-broken.json") << "{not json";
  std::ofstream(device_dir(root) / "local-escape.json")
      << R"({"format":"x","deviceId":"../../../x","protected":true,"nonce":"AAAA","ciphertext":"AAAA"})";
  auto device = load();
  ASSERT_TRUE(device) << device.error().text();
  EXPECT_TRUE(std::filesystem::exists(device_dir(root) / "local-broken.json"));
  // All three stay on disk beside the new device's pair: 3 + 2 = 5 files.
  EXPECT_EQ(files_under(device_dir(root)).size(), 5u);
}

TEST(DeviceIdentityRules, FingerprintLabelAndImportChecks) {
  IsolatedHome home;
  const auto keys = DeviceKeys{Ed25519SigningKey::from_seed(SecretBytes(std::vector<std::uint8_t>(32, 1))).value(),
                               X25519SecretKey::from_bytes(std::vector<std::uint8_t>(32, 2)).value()};
  auto identity = new_device_identity(keys, "l", "t").value();
  const auto fingerprint = device_fingerprint(identity.signing_public_key).value();
  const std::string hex = identity.device_id.substr(4);
  // The fingerprint is the 16 hex characters after "dev_" in four groups of four; for example,
  // dev_0011223344556677 gives 0011-2233-4455-6677.
  EXPECT_EQ(fingerprint, hex.substr(0, 4) + "-" + hex.substr(4, 4) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4));

  // A HOSTNAME that is blank after trimming yields the fixed fallback rather than COMPUTERNAME.
  // COMPUTERNAME is used only once HOSTNAME is unset, and a non-blank HOSTNAME is returned
  // untrimmed.
  home.env().set("HOSTNAME", "   ").set("COMPUTERNAME", "pc");
  EXPECT_EQ(device_label(), "This device");
  home.env().unset("HOSTNAME");
  EXPECT_EQ(device_label(), "pc");
  home.env().set("HOSTNAME", " host ");
  EXPECT_EQ(device_label(), " host ");

  const auto folder = workspace_folder_named(home.dir() / "ws").value();
  auto other_format = identity;
  other_format.format = "tessak.device.v2";
  // An import is checked for its format, for an id derived from the signing key, and for a 32-byte
  // key.
  EXPECT_EQ(import_device_identity(folder, other_format).error().text(), "crypto error: invalid device identity");
  auto wrong_id = identity;
  wrong_id.device_id = "dev_0000000000000000";
  EXPECT_EQ(import_device_identity(folder, wrong_id).error().text(),
            "crypto error: device id does not match its signing public key");
  auto short_key = identity;
  short_key.signing_public_key = encode_base64(std::vector<std::uint8_t>(31, 1));
  EXPECT_EQ(import_device_identity(folder, short_key).error().text(), "crypto error: expected 32-byte key");
  ASSERT_TRUE(import_device_identity(folder, identity));
  EXPECT_EQ(read_device_identity(folder, identity.device_id).value().value().signing_public_key,
            identity.signing_public_key);
  // An unknown id reads as an empty optional, while a path-like id is an error.
  EXPECT_FALSE(read_device_identity(folder, "dev_ffffffffffffffff").value().has_value());
  EXPECT_FALSE(read_device_identity(folder, "../devices/x"));
}

}  // namespace
}  // namespace tessak
