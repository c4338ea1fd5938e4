/*
 * Stores content-addressed notebook objects: both functions hash the bytes with SHA-256 and derive
 * the object id and content hash from the same hex digits. They then write the bytes to a file
 * named by that id, either reached from the workspace folder or placed in an objects folder that
 * is already open.
 */
#include "notebook/objects.hpp"

#include "common/crypto/sha256.hpp"
#include "common/encoding/hex.hpp"
#include "common/rooted_files.hpp"
#include "notebook/notebook_paths.hpp"

namespace tessak {

std::string sha256_hex(std::string_view bytes) { return encode_hex(sha256(bytes)); }

Result<StoredObject> store_notebook_object(const RootFolder& workspace_root, std::string_view bytes,
                                           FlushBatch* batch) {
  const std::string hex = sha256_hex(bytes);
  // Equal bytes give equal names, so storing the same content twice writes to the same file.
  StoredObject object{"obj_" + hex, "sha256:" + hex};
  TRY_STATUS(write_file_below(workspace_root, notebook_relative_dir() / "objects" / object.object_id, bytes, std::nullopt, batch));
  return object;
}

Result<StoredObject> store_notebook_object_in(int objects_fd, const std::filesystem::path& objects_dir,
                                              std::string_view bytes, FlushBatch* batch) {
  const std::string hex = sha256_hex(bytes);
  StoredObject object{"obj_" + hex, "sha256:" + hex};
  TRY_STATUS(write_file_in(objects_fd, object.object_id, bytes, objects_dir / object.object_id, std::nullopt, batch));
  return object;
}

}  // namespace tessak
