#include "notebook/device_id.hpp"

#include "common/rooted_files.hpp"
#include "common/utf8.hpp"
#include "common/uuid.hpp"
#include "notebook/notebook_paths.hpp"
#include "common/record_files.hpp"

namespace tessak {

Result<std::string> notebook_device_id(const std::filesystem::path& workspace_root) {
  const auto file = notebook_relative_dir() / "local-device-id";
  if (const auto text = TRY(read_file_below(workspace_root, file))) {
    if (!is_valid_utf8(*text)) return fail(AppError::io("stream did not contain valid UTF-8"));
    const auto trimmed = trim_unicode_white_space(*text);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  std::string id = new_prefixed_id("dev_");
  TRY_STATUS(write_file_below(workspace_root, file, id));
  return id;
}

}  // namespace tessak
