#include "notebook/device_id.hpp"

#include <algorithm>

#include "common/app_data_dir.hpp"
#include "common/files.hpp"
#include "common/rooted_files.hpp"
#include "common/utf8.hpp"
#include "common/uuid.hpp"
#include "notebook/notebook_paths.hpp"
#include "workspace/workspace.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;

// The id a file holds; none for a missing file or one holding only white space.
Result<std::optional<std::string>> stored_id(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  if (!is_valid_utf8(*text)) return fail(AppError::io("stream did not contain valid UTF-8"));
  const auto trimmed = trim_unicode_white_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

// A folder workspace may be shared by several installations, and the file in its notebook
// folder with them: each installation keeps its own id in its application-data folder, per
// workspace. The application-data workspace is this installation's alone.
Result<std::optional<fs::path>> installation_notebook_record(const NotebookFolderOwner& owner) {
  const auto& shared_id = owner.shared_folder_id;
  if (!shared_id) return std::nullopt;
  // The id comes from a shared file and names a file here: letters, digits, "_" and "-" only.
  const auto& id = *shared_id;
  const bool plain = !id.empty() && std::ranges::all_of(id, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
  if (!plain) return std::nullopt;
  return TRY(app_data_dir()) / "notebook-devices" / id;
}

namespace {

// A folder that has only ever had one device wrote its notebook id for that device, which is
// then this installation's; with more devices nobody can tell whose id it was.
Result<bool> single_device_folder(const RootFolder& workspace_root) {
  return TRY(device_identity_file_count(workspace_root)) <= 1;
}

}  // namespace

Result<std::string> notebook_device_id(const RootFolder& workspace_root, const NotebookFolderOwner& owner) {
  const auto shared_file = notebook_relative_dir() / "local-device-id";
  const auto shared = TRY(stored_id(TRY(read_file_below(workspace_root, shared_file))));
  const auto record = TRY(installation_notebook_record(owner));
  if (!record) {
    if (shared) return *shared;
    std::string id = new_prefixed_id("dev_");
    TRY_STATUS(write_file_below(workspace_root, shared_file, id));
    return id;
  }

  if (fs::exists(*record)) {
    if (const auto own = TRY(stored_id(TRY(read_file_text(*record))))) return *own;
  }
  std::string id = shared && TRY(single_device_folder(workspace_root)) ? *shared : new_prefixed_id("dev_");
  TRY_STATUS(write_file_atomic(*record, id));
  if (!shared) TRY_STATUS(write_file_below(workspace_root, shared_file, id));
  return id;
}

}  // namespace tessak
