/*
 * Writes a workspace into one password-sealed backup file and restores such a file into an empty
 * folder. Export walks the root through opened folder descriptors and keeps each file that
 * backup_excludes lets through as a base64 entry. It then adds a vacuumed copy of the database and
 * seals the JSON payload in an envelope that carries the salt and cost settings. Import checks
 * every entry's path before writing any file, then resets the restored workspace's identity and
 * device data and makes it current. Plaintext copies are wiped as soon as they are no longer
 * needed.
 */
#include "workspace/backup.hpp"

#include <array>
#include <cstdlib>
#include <unistd.h>

#include "common/crypto/password_seal.hpp"
#include "common/encoding/base64.hpp"
#include "common/files.hpp"
#include "common/rooted_files.hpp"
#include "common/json/parse.hpp"
#include "common/path_parts.hpp"
#include "common/planted_links.hpp"
#include "common/record_files.hpp"
#include "common/time.hpp"
#include "common/utf8.hpp"
#include "common/uuid.hpp"
#include "workspace/database.hpp"
#include "workspace/file_updates.hpp"
#include "workspace/listed_folder.hpp"
#include "workspace/workspace_open.hpp"

namespace tessak {
namespace {

// The envelope's format names the sealed wrapper and the payload's the decrypted JSON; import
// refuses either one when it differs.
constexpr std::string_view kEnvelopeFormat = "tessak.workspace.backup.v1";
constexpr std::string_view kPayloadFormat = "tessak.workspace.backup.payload.v1";

// The most that is read of a backup file, and of the database copy that goes into one: far
// beyond any workspace's, only there so that a file picked by mistake (a disk image, a file of
// the kernel's) is refused rather than read until memory runs out.
constexpr std::size_t kMaxBackupBytes = std::size_t{2} << 30;

// The key-derivation settings are stored beside the salt, so import derives the same key at
// whatever cost the export used.
struct BackupKdf {
  std::string salt;
  std::uint32_t mem_kib = 0;
  std::uint32_t iterations = 0;
  std::uint32_t parallelism = 0;
};

struct BackupEnvelope {
  std::string format;
  BackupKdf kdf;
  std::string nonce;
  std::string ciphertext;
};

struct BackupPayload {
  std::string format;
  std::string created_at;
  std::string workspace_name;
  std::vector<BackupFile> files;
};

}  // namespace
}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<BackupKdf> {
  static constexpr auto record = describe_record<BackupKdf>(
      "BackupKdf", required("salt", &BackupKdf::salt), required("memKib", &BackupKdf::mem_kib),
      required("iterations", &BackupKdf::iterations), required("parallelism", &BackupKdf::parallelism));
};
template <>
struct Describe<BackupEnvelope> {
  static constexpr auto record = describe_record<BackupEnvelope>(
      "BackupEnvelope", required("format", &BackupEnvelope::format), required("kdf", &BackupEnvelope::kdf),
      required("nonce", &BackupEnvelope::nonce), required("ciphertext", &BackupEnvelope::ciphertext));
};
template <>
struct Describe<BackupPayload> {
  static constexpr auto record = describe_record<BackupPayload>(
      "BackupPayload", required("format", &BackupPayload::format), required("createdAt", &BackupPayload::created_at),
      required("workspaceName", &BackupPayload::workspace_name), required("files", &BackupPayload::files));
};
}  // namespace tessak::json

namespace tessak {
namespace {

// These names are excluded in any folder; the database goes in only as the copy made by
// vacuum_into.
constexpr std::array<std::string_view, 6> kDatabaseNames = {"tessak.db",         "tessak.sqlite",
                                                            "tessak.sqlite-wal", "tessak.sqlite-shm",
                                                            "tessak.db-wal",     "tessak.db-shm"};
// Each prefix is matched against the start of the slash-separated path from the root, so a "cache"
// folder elsewhere is kept.
constexpr std::array<std::string_view, 5> kExcludedPrefixes = {".tessak/cache/", ".tessak/tmp/", ".tessak/locks/",
                                                               ".tessak/devices/local-", "exports/"};

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string slashed(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

Status check_backup_password(std::string_view password) {
  // size() counts bytes after trim_unicode_white_space, not characters: four two-byte characters
  // pass. The same rule holds on export and import.
  if (trim_unicode_white_space(password).size() < 8) {
    return fail(AppError::other("backup password must be at least 8 characters"));
  }
  return {};
}

Result<std::vector<std::uint8_t>> decode_or_other(std::string_view text) {
  auto bytes = base64_decode_strict(text);
  if (!bytes) return fail(AppError::other(bytes.error()));
  return std::move(*bytes);
}

// The database copy that goes into a backup lives in a folder only this user can enter, and
// goes away with it whatever happens.
class PrivateTempFolder {
 public:
  // mkdtemp fills the X's in place and creates the folder with mode 0700, so the pattern must be a
  // writable string.
  static Result<PrivateTempFolder> make() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessak-backup-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return fail(app_error_from_errno(errno));
    return PrivateTempFolder(pattern);
  }
  // A moved-from folder has an empty path, so only the last owner removes the tree. Errors are
  // ignored, since a destructor cannot report them.
  ~PrivateTempFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  PrivateTempFolder(PrivateTempFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  PrivateTempFolder& operator=(PrivateTempFolder&&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit PrivateTempFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// Walks the whole parsed tree, so every string, including each file's data, is wiped once the
// typed payload has been read.
void wipe_strings(json::Value& value) {
  wipe_text(value.text);
  for (auto& item : value.items) wipe_strings(item);
  for (auto& [key, member] : value.members) wipe_strings(member);
}

Status collect_in(int folder_fd, const std::filesystem::path& shown, const std::filesystem::path& relative,
                  std::vector<BackupFile>& files);

// Appends what the backup keeps of one entry of a folder opened during the walk: `shown` names the
// folder in errors, `relative` is its place in the backup.
Status collect_entry(int folder_fd, const std::filesystem::path& shown, const std::filesystem::path& relative,
                     const RootedEntry& entry, std::vector<BackupFile>& files) {
  const auto path = relative / entry.name;
  const std::string relative_text = slashed(path_text(path));
  // Exclusion is tested before a folder is opened, so a folder such as ".tessak/cache" is never
  // walked.
  if (backup_excludes(path, relative_text)) return {};
  if (entry.type == RootedEntryType::Folder) {
    // A subfolder is opened relative to its parent's descriptor; `shown` grows for error messages
    // and `path` grows for the entry's place in the backup.
    const auto inner = TRY(open_listed_folder(folder_fd, entry.name, shown / entry.name));
    return collect_in(inner.get(), shown / entry.name, path, files);
  }
  // Links and other entry types are skipped.
  if (entry.type != RootedEntryType::File) return {};
  // A file replaced by a link meanwhile is refused, never read through.
  auto content = TRY(read_file_in(folder_fd, entry.name, shown / entry.name, kMaxDocumentFileBytes));
  if (!content) return {};
  files.push_back({relative_text, encode_base64(bytes_of(*content))});
  wipe_text(*content);
  return {};
}

Status collect_in(int folder_fd, const std::filesystem::path& shown, const std::filesystem::path& relative,
                  std::vector<BackupFile>& files) {
  // The first entry that fails ends the walk with its error.
  for (const auto& entry : TRY(list_open_folder(folder_fd))) {
    TRY_STATUS(collect_entry(folder_fd, shown, relative, entry, files));
  }
  return {};
}

// The entry of the database copy: its place under the root, else the folder workspace's.
std::string database_entry_path(const WorkspaceInfo& info) {
  // A database outside the root gives a path that starts with "..", or an empty one, and it then
  // goes to "data/tessak.sqlite". For example, /ws/db/x.sqlite under /ws gives "db/x.sqlite".
  const auto relative = info.database_path.lexically_relative(info.root_path);
  if (relative.empty() || *relative.begin() == "..") return "data/tessak.sqlite";
  return slashed(path_text(relative));
}

}  // namespace

bool backup_excludes(const std::filesystem::path& path, std::string_view relative) {
  // A name that is not valid UTF-8 becomes empty, so only the prefix test can exclude such a file.
  const std::string name = is_valid_utf8(path.filename().native()) ? path.filename().native() : std::string();
  if (name.ends_with(".tessakbackup") || is_atomic_write_temp_name(name)) return true;
  if (std::find(kDatabaseNames.begin(), kDatabaseNames.end(), name) != kDatabaseNames.end()) return true;
  const std::string normal = slashed(std::string(relative));
  return std::any_of(kExcludedPrefixes.begin(), kExcludedPrefixes.end(),
                     [&](std::string_view prefix) { return normal.starts_with(prefix); });
}

Status collect_backup_files(const RootFolder& root, std::vector<BackupFile>& files) {
  for (const auto& entry : TRY(list_open_folder(root.fd()))) {
    // Only a top-level "notes" link is followed, so notes kept elsewhere still land under "notes"
    // in the backup.
    const bool notes = entry.name == "notes" &&
                       (entry.type == RootedEntryType::Folder || entry.type == RootedEntryType::Link);
    if (!notes) {
      TRY_STATUS(collect_entry(root.fd(), root.path(), {}, entry, files));
      continue;
    }
    // The notes are what a backup must hold: reached as every command reaches them, or refused.
    const auto folder = TRY(open_folder_following_own_links(root, "notes", MissingFolder::Refuse));
    TRY_STATUS(collect_in(folder.fd(), folder.path(), "notes", files));
  }
  return {};
}

Result<std::filesystem::path> restore_target_path(const std::filesystem::path& root, std::string_view path) {
  const std::string trimmed = trim_path_separators(trim_unicode_white_space(path));
  bool valid = !trimmed.empty() && trimmed.find('\0') == std::string::npos;
  std::string_view rest = trimmed;
  // Each part between slashes or backslashes must be non-blank and neither "." nor "..", so no
  // entry climbs out of the root: "a/../b" and "a//b" are refused.
  while (valid) {
    const auto cut = rest.find_first_of("/\\");
    const std::string_view part = rest.substr(0, cut);
    // A part of white space alone counts as empty: a path of nothing but white space and
    // separators names no file.
    valid = !is_blank(part) && part != "." && part != "..";
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  if (!valid) return fail(AppError::other("invalid backup path " + trimmed));
  // A backup of the application-data workspace carries its database as "tessak.db"; the
  // restored folder workspace opens "data/tessak.sqlite", so that is where it goes.
  if (trimmed == "tessak.db") return root / "data" / "tessak.sqlite";
  return root / slashed(trimmed);
}

// Runs under the workspace-files lock. The copy gets a new id and loses every member's device and
// signing key, the key epochs, and the device, grant, roster and approval files, so it starts
// fresh.
Status reset_restored_workspace(const RootFolder& root) {
  const auto lock = lock_workspace_files();
  auto loaded = TRY(load_manifest(root));
  // A restore that holds no manifest gets a new one named "Restored Workspace".
  WorkspaceManifest manifest = loaded ? std::move(*loaded) : new_manifest("Restored Workspace");
  manifest.id = new_prefixed_id("ws_");
  manifest.storage = {"local_folder", "Tessak Desktop"};
  normalize_team(manifest);
  for (auto& member : manifest.team.members) {
    member.device_id.reset();
    member.signing_public_key.reset();
  }
  manifest.crypto.current_epoch.reset();
  manifest.crypto.epochs.clear();
  for (const char* stale : {".tessak/devices", ".tessak/team/grants", ".tessak/team/roster.json",
                            ".tessak/team/device-approvals"}) {
    TRY_STATUS(remove_below(root, stale));
  }
  TRY(prepare_workspace(root, std::move(manifest)));
  return write_gitignore(root);
}

Status export_backup(std::string_view destination, std::string_view password,
                     const std::optional<std::string>& notes_override, Guarded<sqlite::Connection>& db) {
  const auto current = TRY(current_workspace(notes_override));
  const auto root = TRY(held_folder(current));
  const auto temp_folder = TRY(PrivateTempFolder::make());
  const DatabaseLocation temp{TRY(open_root_as_given(temp_folder.path())),
                              "tessak-backup-" + uuid_v4_simple() + ".sqlite"};
  {
    // Only the database lock is held, and only for the copy; it is released before any file is
    // walked.
    auto current_db = db.lock();
    TRY_STATUS(vacuum_into(*current_db, temp));
  }
  const std::filesystem::path target{std::string(destination)};
  std::error_code ec;
  const auto existing = std::filesystem::status(target, ec);
  // An existing destination is refused rather than replaced. A failed status query falls through
  // and is left to the final write.
  if (!ec && existing.type() != std::filesystem::file_type::not_found) {
    return fail(AppError::other("backup file already exists"));
  }
  // Missing parent folders are created; a bare file name is written into the working folder.
  if (const auto parent = target.parent_path(); !parent.empty()) {
    std::filesystem::create_directories(parent, ec);
    if (ec) return fail(app_error_from_io(ec));
  }
  std::vector<BackupFile> files;
  TRY_STATUS(collect_backup_files(root, files));
  {
    auto database = TRY(read_file_text(temp.path(), kMaxBackupBytes));
    files.push_back({database_entry_path(current), encode_base64(bytes_of(database))});
    wipe_text(database);
  }

  BackupPayload payload{std::string(kPayloadFormat), now_rfc3339(), current.name, std::move(files)};
  // The file data in the payload is wiped as soon as the compact JSON holds it.
  std::string plaintext = json::to_compact(json::write(payload));
  for (auto& file : payload.files) wipe_text(file.data);
  payload.files.clear();

  // The plaintext is wiped whichever way this goes.
  auto sealed = [&]() -> Result<PasswordSealed> {
    // The password is checked inside the lambda, so a short password also passes through the wipe
    // below before returning.
    TRY_STATUS(check_backup_password(password));
    return password_seal(bytes_of(password), bytes_of(plaintext));
  }();
  wipe_text(plaintext);
  if (!sealed) return fail(std::move(sealed).error());

  // Salt, nonce and ciphertext are stored as base64 together with the three cost settings, which
  // is all password_open needs besides the password.
  const BackupEnvelope envelope{
      std::string(kEnvelopeFormat),
      {encode_base64(sealed->salt), sealed->params.mem_kib, sealed->params.iterations, sealed->params.parallelism},
      encode_base64(sealed->box.nonce),
      encode_base64(sealed->box.ciphertext)};
  return json::write_pretty_file(target, json::write(envelope));
}

Result<WorkspaceInfo> import_backup(std::string_view backup_path, std::string_view root_path, std::string_view password,
                                    const MakeCurrent& make_current) {
  const auto root = TRY(open_workspace_root(root_path));
  // Any entry at all in the target folder refuses the restore, so nothing there is overwritten or
  // mixed with restored files.
  if (!TRY(list_open_folder(root.fd())).empty()) {
    return fail(AppError::other("restore folder must be empty and must not already contain a workspace"));
  }

  const auto text = TRY(read_utf8_file(std::filesystem::path{std::string(backup_path)}, kMaxBackupBytes));
  const auto envelope = TRY(json::read_text<BackupEnvelope>(text));
  if (envelope.format != kEnvelopeFormat) return fail(AppError::other("unsupported backup format"));
  const auto salt = TRY(decode_or_other(envelope.kdf.salt));
  const auto nonce = TRY(decode_or_other(envelope.nonce));
  const auto ciphertext = TRY(decode_or_other(envelope.ciphertext));
  // The password rule fails with its own message before any key derivation runs.
  TRY_STATUS(check_backup_password(password));
  const SecretBytes plaintext = TRY(password_open(
      bytes_of(password),
      {salt, {envelope.kdf.mem_kib, envelope.kdf.iterations, envelope.kdf.parallelism}, nonce, ciphertext}));

  auto parsed = json::parse({reinterpret_cast<const char*>(plaintext.data()), plaintext.size()});
  if (!parsed) return fail(AppError::other(parsed.error().text()));
  auto payload = json::read<BackupPayload>(*parsed);
  // The parsed tree is wiped whether or not the typed read succeeded.
  wipe_strings(*parsed);
  if (!payload) return fail(AppError::other(payload.error().text_with_position()));
  if (payload->format != kPayloadFormat) return fail(AppError::other("unsupported backup payload format"));

  // Every path is checked before anything is written.
  std::vector<std::filesystem::path> targets;
  for (const auto& file : payload->files) targets.push_back(TRY(restore_target_path(root.path(), file.path)));
  for (std::size_t i = 0; i < targets.size(); ++i) {
    auto data = TRY(decode_or_other(payload->files[i].data));
    // Targets are made relative again here, so write_file_below places them beneath the opened
    // root.
    const Status written =
        write_file_below(root, targets[i].lexically_relative(root.path()),
                         std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    // The decoded bytes are zeroed before the write's status is checked, so a failed write leaves
    // no copy either.
    std::fill(data.begin(), data.end(), 0);
    TRY_STATUS(written);
    wipe_text(payload->files[i].data);
  }
  // The reset runs after every file is written, so it rewrites the manifest and removes the device
  // files that the backup restored.
  TRY_STATUS(reset_restored_workspace(root));
  return make_current(TRY(open_workspace_in(root)));
}

}  // namespace tessak
