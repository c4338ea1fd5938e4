#include "notebook/objects.hpp"

#include "common/crypto/sha256.hpp"
#include "common/encoding/hex.hpp"
#include "common/files.hpp"
#include "notebook/notebook_paths.hpp"

namespace tessak {

std::string sha256_hex(std::string_view bytes) { return encode_hex(sha256(bytes)); }

Result<StoredObject> store_notebook_object(const std::filesystem::path& workspace_root, std::string_view bytes) {
  const std::string hex = sha256_hex(bytes);
  StoredObject object{"obj_" + hex, "sha256:" + hex};
  TRY_STATUS(write_file_atomic(notebook_objects_dir(workspace_root) / object.object_id, bytes));
  return object;
}

}  // namespace tessak
