#include "workspace/local_device.hpp"

#include "common/crypto/random.hpp"
#include "common/crypto/x25519.hpp"
#include "common/encoding/base64.hpp"
#include "common/json/read.hpp"
#include "common/record_files.hpp"
#include "common/utf8.hpp"

namespace tessak {
namespace {

struct FoundSecretFile {
  std::filesystem::path path;
  DeviceSecretFile file;
};

// The first entry named "local-….json" that reads as a secret file of a well-formed device
// id. Anything else (local-key-protection.json, a damaged file) is passed over.
Result<std::optional<FoundSecretFile>> find_secret_file(const std::filesystem::path& dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return std::optional<FoundSecretFile>{};
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return fail(app_error_from_io(ec));
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return fail(app_error_from_io(ec));
    const std::string name = path_text(it->path().filename());
    if (!name.starts_with("local-") || !name.ends_with(".json")) continue;
    const auto text = TRY(read_utf8_file(it->path()));
    auto file = json::read_text<DeviceSecretFile>(text);
    if (!file || !is_device_id(file->device_id)) continue;
    return std::optional<FoundSecretFile>(FoundSecretFile{it->path(), std::move(*file)});
  }
  if (ec) return fail(app_error_from_io(ec));
  return std::optional<FoundSecretFile>{};
}

Result<DeviceKeys> keys_of_found_file(const std::filesystem::path& root, const FoundSecretFile& found) {
  const auto& file = found.file;
  if (file.is_protected) return unwrap_device_secrets(root, file);
  if (!file.signing_secret_key) return fail(AppError::crypto("device signing key is missing"));
  if (!file.encryption_secret_key) return fail(AppError::crypto("device encryption key is missing"));
  auto keys = TRY(device_keys_from_secrets(*file.signing_secret_key, *file.encryption_secret_key));
  // A plain file is replaced by a wrapped one at the same path on its first load.
  const auto wrapped = TRY(protect_device_secrets(root, file.device_id, keys));
  TRY_STATUS(write_device_secret_file(found.path, wrapped));
  return keys;
}

}  // namespace

Result<DeviceIdentity> new_device_identity(const DeviceKeys& keys, std::string label, std::string created_at) {
  const auto encryption_public = TRY(x25519_public_key(keys.encryption_secret.view()));
  DeviceIdentity identity;
  identity.format = "tessak.device.v1";
  identity.device_id = device_id_for_key(keys.signing.public_key());
  identity.label = std::move(label);
  identity.signing_public_key = encode_base64(keys.signing.public_key());
  identity.encryption_public_key = encode_base64(encryption_public);
  identity.created_at = std::move(created_at);
  return identity;
}

Result<LocalDevice> load_or_create_device(const std::filesystem::path& root, const std::string& label,
                                          const std::string& created_at) {
  const auto dir = device_dir(root);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail(app_error_from_io(ec));

  if (auto found = TRY(find_secret_file(dir))) {
    auto keys = TRY(keys_of_found_file(root, *found));
    auto identity = TRY(read_device_identity(root, found->file.device_id));
    if (!identity) {
      identity = TRY(new_device_identity(keys, label, created_at));
      TRY_STATUS(write_device_identity(TRY(device_identity_path(root, identity->device_id)), *identity));
    }
    return LocalDevice{std::move(*identity), std::move(keys)};
  }

  auto signing = TRY(Ed25519SigningKey::from_seed(os_random_secret(32)));
  DeviceKeys keys{std::move(signing), os_random_secret(32)};
  auto identity = TRY(new_device_identity(keys, label, created_at));
  TRY_STATUS(write_device_identity(TRY(device_identity_path(root, identity.device_id)), identity));
  const auto secret_file = TRY(protect_device_secrets(root, identity.device_id, keys));
  TRY_STATUS(write_device_secret_file(device_secret_file_path(root, identity.device_id), secret_file));
  return LocalDevice{std::move(identity), std::move(keys)};
}

}  // namespace tessak
