#include "notebook/device_id.hpp"

#include <sys/stat.h>

#include "common/files.hpp"
#include "common/utf8.hpp"
#include "common/uuid.hpp"
#include "notebook/notebook_paths.hpp"
#include "common/record_files.hpp"

namespace tessak {

Result<std::string> notebook_device_id(const std::filesystem::path& workspace_root) {
  const auto file = notebook_dir(workspace_root) / "local-device-id";
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0) {
    const std::string text = TRY(read_utf8_file(file));
    const auto trimmed = trim_white_space(text);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  std::string id = new_prefixed_id("dev_");
  TRY_STATUS(write_file_atomic(file, id));
  return id;
}

}  // namespace tessak
