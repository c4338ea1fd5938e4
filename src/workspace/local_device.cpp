#include "workspace/local_device.hpp"

#include "common/crypto/random.hpp"
#include "common/crypto/x25519.hpp"
#include "common/encoding/base64.hpp"
#include "common/json/read.hpp"
#include "common/rooted_files.hpp"
#include "common/utf8.hpp"
#include "workspace/workspace_open.hpp"

namespace tessak {
namespace {

struct FoundSecretFile {
  std::string name;
  DeviceSecretFile file;
};

// A devices-folder entry that reads as a secret file of a well-formed device id; none for
// anything else (local-key-protection.json, a damaged file, a link), which is passed over.
Result<std::optional<FoundSecretFile>> read_candidate(int devices_fd, const std::filesystem::path& devices,
                                                      const RootedEntry& entry) {
  const std::string name = to_valid_utf8(entry.name);
  if (entry.type != RootedEntryType::File || !name.starts_with("local-") || !name.ends_with(".json")) {
    return std::optional<FoundSecretFile>{};
  }
  const auto text = TRY(read_file_in(devices_fd, entry.name, devices / entry.name));
  if (!text) return std::optional<FoundSecretFile>{};
  if (!is_valid_utf8(*text)) return fail(AppError::io("stream did not contain valid UTF-8"));
  auto file = json::read_text<DeviceSecretFile>(*text);
  if (!file || !is_device_id(file->device_id)) return std::optional<FoundSecretFile>{};
  return std::optional<FoundSecretFile>(FoundSecretFile{entry.name, std::move(*file)});
}

// None when the file's wrapping key is not in this machine's key store: the device is another
// installation's (the folder is shared) or its key was lost; either way not this one's to use.
Result<std::optional<DeviceKeys>> keys_of_found_file(const RootFolder& root, const FoundSecretFile& found) {
  const auto& file = found.file;
  if (file.is_protected) return unwrap_device_secrets(root, file);
  if (!file.signing_secret_key) return fail(AppError::crypto("device signing key is missing"));
  if (!file.encryption_secret_key) return fail(AppError::crypto("device encryption key is missing"));
  auto keys = TRY(device_keys_from_secrets(*file.signing_secret_key, *file.encryption_secret_key));
  // A plain file is replaced by a wrapped one at the same path on its first load.
  const auto wrapped = TRY(protect_device_secrets(root, file.device_id, keys));
  TRY_STATUS(write_device_secret_file(root, found.name, wrapped));
  return std::optional<DeviceKeys>(std::move(keys));
}

}  // namespace

Result<DeviceIdentity> new_device_identity(const DeviceKeys& keys, std::string label, std::string created_at) {
  const auto encryption_public = TRY(x25519_public_key(keys.encryption_secret));
  DeviceIdentity identity;
  identity.format = "tessak.device.v1";
  identity.device_id = device_id_for_key(keys.signing.public_key());
  identity.label = std::move(label);
  identity.signing_public_key = encode_base64(keys.signing.public_key());
  identity.encryption_public_key = encode_base64(encryption_public);
  identity.created_at = std::move(created_at);
  return identity;
}

Result<LocalDevice> load_or_create_device(const RootFolder& root, const std::string& label,
                                          const std::string& created_at) {
  // Listed and read through one opening of the folder.
  const auto devices = TRY(make_folders_below(root, devices_relative_dir()));
  const auto devices_path = root.path() / devices_relative_dir();

  // The first candidate whose keys this machine holds wins; the rest are not opened.
  for (const auto& entry : TRY(list_open_folder(devices.get()))) {
    const auto found = TRY(read_candidate(devices.get(), devices_path, entry));
    if (!found) continue;
    auto keys = TRY(keys_of_found_file(root, *found));
    if (!keys) continue;
    auto identity = TRY(read_device_identity(root, found->file.device_id));
    if (!identity) {
      identity = TRY(new_device_identity(*keys, label, created_at));
      TRY_STATUS(write_device_identity(root, *identity));
    }
    return LocalDevice{std::move(*identity), std::move(*keys)};
  }

  auto signing = TRY(Ed25519SigningKey::from_seed(os_random_secret(32)));
  DeviceKeys keys{std::move(signing), X25519SecretKey::os_random()};
  auto identity = TRY(new_device_identity(keys, label, created_at));
  TRY_STATUS(write_device_identity(root, identity));
  const auto secret_file = TRY(protect_device_secrets(root, identity.device_id, keys));
  TRY_STATUS(write_device_secret_file(root, device_secret_file_name(identity.device_id), secret_file));
  return LocalDevice{std::move(identity), std::move(keys)};
}

Result<LocalDevice> load_or_create_device(const std::filesystem::path& root, const std::string& label,
                                          const std::string& created_at) {
  return load_or_create_device(TRY(workspace_folder_named(root)), label, created_at);
}

}  // namespace tessak
