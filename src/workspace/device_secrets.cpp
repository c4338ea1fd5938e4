/*
 * Keeps a device's secret keys on disk only in sealed form. The two keys become a small JSON text
 * in zeroing storage, which is sealed with AES-GCM under a 32-byte wrapping key kept in the OS key
 * store. protect_device_secrets fetches or creates that key and seals. unwrap_device_secrets
 * fetches it, opens the ciphertext and parses the text back through keys_from_payload and
 * device_keys_from_secrets. Each workspace folder and device id pair has its own key-store
 * account.
 */
#include "workspace/device_secrets.hpp"

#include "common/crypto/aes_gcm.hpp"
#include "common/crypto/sha256.hpp"
#include "common/encoding/base64.hpp"
#include "common/encoding/hex.hpp"
#include "common/json/parse.hpp"
#include "common/secret_bytes.hpp"
#include "common/utf8.hpp"
#include "platform/platform.hpp"
#include "workspace/device_identity.hpp"
#include "workspace/workspace_records.hpp"

namespace tessak {
namespace {

// Borrows the bytes without copying; the view is valid only while the SecretBytes lives, and it
// keeps key text out of a std::string.
std::string_view as_text(const SecretBytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Visits text, array items and member values throughout the tree; member names are not wiped.
void wipe_strings(json::Value& value) {
  wipe_text(value.text);
  for (auto& item : value.items) wipe_strings(item);
  for (auto& [key, member] : value.members) wipe_strings(member);
}

// The plaintext of a protected file: {"signingSecretKey":"…","encryptionSecretKey":"…"},
// built in zeroing storage.
SecretBytes payload_text(const DeviceKeys& keys) {
  const SecretBytes signing = encode_base64_secret(keys.signing.seed().view());
  const SecretBytes encryption = encode_base64_secret(keys.encryption_secret.view());
  constexpr std::string_view kHead = R"({"signingSecretKey":")";
  constexpr std::string_view kMiddle = R"(","encryptionSecretKey":")";
  constexpr std::string_view kTail = R"("})";
  // Sized exactly from the five parts, because put copies with no bounds check; for two
  // 44-character key texts that is 21 + 44 + 25 + 44 + 2 = 136 bytes.
  SecretBytes out(kHead.size() + signing.size() + kMiddle.size() + encryption.size() + kTail.size());
  std::size_t at = 0;
  const auto put = [&](std::span<const std::uint8_t> part) {
    std::copy(part.begin(), part.end(), out.data() + at);
    at += part.size();
  };
  const auto put_text = [&](std::string_view part) {
    put(std::span(reinterpret_cast<const std::uint8_t*>(part.data()), part.size()));
  };
  put_text(kHead);
  put(signing.view());
  put_text(kMiddle);
  put(encryption.view());
  put_text(kTail);
  return out;
}

// The two key texts of a protected file's plaintext, wiped when released.
struct DeviceSecretPayload {
  std::string signing_secret_key;
  std::string encryption_secret_key;

  DeviceSecretPayload() = default;
  // Copies are deleted so each key text has one owner, and that owner's destructor wipes it.
  DeviceSecretPayload(const DeviceSecretPayload&) = delete;
  DeviceSecretPayload& operator=(const DeviceSecretPayload&) = delete;
  DeviceSecretPayload(DeviceSecretPayload&&) = default;
  DeviceSecretPayload& operator=(DeviceSecretPayload&&) = default;
  ~DeviceSecretPayload() {
    wipe_text(signing_secret_key);
    wipe_text(encryption_secret_key);
  }
};

}  // namespace
}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<DeviceSecretPayload> {
  static constexpr auto record = describe_record<DeviceSecretPayload>(
      "DeviceSecretPayload", required("signingSecretKey", &DeviceSecretPayload::signing_secret_key),
      required("encryptionSecretKey", &DeviceSecretPayload::encryption_secret_key));
};
}  // namespace tessak::json

namespace tessak {
namespace {

// Reads the decrypted payload; every copy of the key texts is wiped before returning.
Result<DeviceKeys> keys_from_payload(const SecretBytes& plaintext) {
  auto parsed = json::parse(as_text(plaintext));
  if (!parsed) return fail(AppError::other(parsed.error().text()));
  auto payload = json::read<DeviceSecretPayload>(*parsed);
  // Runs before the read result is checked, so the parsed strings are wiped whether or not the
  // payload had both fields.
  wipe_strings(*parsed);
  if (!payload) return fail(AppError::other(payload.error().text_with_position()));
  // payload is destroyed on return, so its destructor wipes the read copies after the keys are
  // built.
  return device_keys_from_secrets(payload->signing_secret_key, payload->encryption_secret_key);
}

AppError keychain_error(std::string_view what, const std::string& detail) {
  return AppError::crypto(std::string(what) + " OS keychain: " + detail);
}

std::string account_of(const std::filesystem::path& canonical_root, std::string_view device_id) {
  std::string material = path_text(canonical_root);
  // The zero byte, which a path cannot contain, separates path from id, so two different pairs
  // cannot run together into the same text.
  material.push_back('\0');
  material.append(device_id);
  const auto digest = sha256(material);
  return "device-" + encode_hex(std::span(digest).first(16));
}

}  // namespace

DeviceSecretFile::~DeviceSecretFile() {
  if (signing_secret_key) wipe_text(*signing_secret_key);
  if (encryption_secret_key) wipe_text(*encryption_secret_key);
}

std::string device_secret_file_name(std::string_view device_id) { return "local-" + std::string(device_id) + ".json"; }

std::filesystem::path device_secret_file_path(const std::filesystem::path& root, std::string_view device_id) {
  return device_dir(root) / device_secret_file_name(device_id);
}

std::string keychain_account(const RootFolder& root, std::string_view device_id) {
  return account_of(root.path(), device_id);
}

std::string keychain_account(const std::filesystem::path& root, std::string_view device_id) {
  std::error_code ec;
  auto canonical = std::filesystem::canonical(root, ec);
  // A root that cannot be resolved, for instance one that does not exist yet, is hashed as given.
  if (ec) canonical = root;
  return account_of(canonical, device_id);
}

Result<std::optional<AesKey>> read_device_wrapping_key(std::string_view account) {
  auto entry = keystore::Entry::open(std::string(kDeviceWrappingService), std::string(account));
  if (!entry) return fail(keychain_error("open", entry.error().message()));
  auto text = entry->read();
  if (!text) return fail(keychain_error("read", text.error().message()));
  // An open or read error is a failure; a missing item is the empty optional, which protect
  // answers by making a key and unwrap answers with none.
  if (!*text) return std::optional<AesKey>{};
  const SecretBytes key = TRY(decode_key32(as_text(**text)));
  return std::optional<AesKey>(TRY(AesKey::from_bytes(key.view())));
}

Result<DeviceSecretFile> protect_device_secrets(const RootFolder& root, std::string_view device_id,
                                                const DeviceKeys& keys) {
  const std::string account = keychain_account(root, device_id);
  auto wrapping_key = TRY(read_device_wrapping_key(account));
  // The new key is stored before anything is sealed with it; if storing fails nothing is sealed,
  // so no file depends on a key the store lacks.
  if (!wrapping_key) {
    AesKey fresh = AesKey::os_random();
    auto entry = keystore::Entry::open(std::string(kDeviceWrappingService), account);
    if (!entry) return fail(keychain_error("open", entry.error().message()));
    const SecretBytes text = encode_base64_secret(fresh.view());
    if (auto stored = entry->write(as_text(text)); !stored) {
      return fail(keychain_error("write", stored.error().message()));
    }
    wrapping_key = std::move(fresh);
  }
  const SecretBytes payload = payload_text(keys);
  // This form chooses the nonce itself and returns it with the ciphertext; both are kept in the
  // file.
  const auto sealed = TRY(aes_gcm_seal(*wrapping_key, payload.view()));
  DeviceSecretFile file;
  file.format = "tessak.device.secret.v1";
  file.device_id = std::string(device_id);
  // The plain key fields stay empty, so the file carries only the sealed form.
  file.is_protected = true;
  file.nonce = encode_base64(sealed.nonce);
  file.ciphertext = encode_base64(sealed.ciphertext);
  return file;
}

Result<DeviceKeys> device_keys_from_secrets(std::string_view signing_secret_base64,
                                            std::string_view encryption_secret_base64) {
  // Both texts are decoded and length-checked before either key object is built; the seed is moved
  // into the signing key, not copied.
  auto seed = TRY(decode_key32(signing_secret_base64));
  const SecretBytes encryption = TRY(decode_key32(encryption_secret_base64));
  auto signing = TRY(Ed25519SigningKey::from_seed(std::move(seed)));
  auto agreement = TRY(X25519SecretKey::from_bytes(encryption.view()));
  return DeviceKeys{std::move(signing), std::move(agreement)};
}

Status write_device_secret_file(const RootFolder& root, std::string_view file_name, const DeviceSecretFile& file) {
  return write_workspace_record(root, devices_relative_dir() / std::string(file_name), json::write(file));
}

Result<std::optional<DeviceKeys>> unwrap_device_secrets(const RootFolder& root, const DeviceSecretFile& file) {
  const auto wrapping_key = TRY(read_device_wrapping_key(keychain_account(root, file.device_id)));
  // The key store is asked first: a device whose wrapping key lives in another installation's
  // store gives none before the file's fields are looked at.
  if (!wrapping_key) return std::optional<DeviceKeys>{};
  if (!file.nonce) return fail(AppError::crypto("device secret nonce is missing"));
  const auto nonce = TRY(decode_base64(*file.nonce));
  if (!file.ciphertext) return fail(AppError::crypto("device secret ciphertext is missing"));
  const auto ciphertext = TRY(decode_base64(*file.ciphertext));
  // A wrong wrapping key or altered ciphertext fails in aes_gcm_open, and then no plaintext is
  // parsed.
  const SecretBytes plaintext = TRY(aes_gcm_open(*wrapping_key, TRY(Nonce::from_bytes(nonce)), ciphertext));
  return std::optional<DeviceKeys>(TRY(keys_from_payload(plaintext)));
}

}  // namespace tessak
