#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/files.hpp"
#include "common/root_folder.hpp"

namespace tessak {

// 64 lower-case hex digits of the SHA-256 of the bytes.
std::string sha256_hex(std::string_view bytes);

struct StoredObject {
  std::string object_id;     // "obj_" + hex
  std::string content_hash;  // "sha256:" + hex
};

// Keeps the bytes, unencrypted, under objects/obj_{hex}; equal content shares one file. With a
// batch, the file reaches the disk at the batch's flush.
Result<StoredObject> store_notebook_object(const RootFolder& workspace_root, std::string_view bytes,
                                           FlushBatch* batch = nullptr);
// The same into the objects folder, opened already: `objects_dir` names it in errors.
Result<StoredObject> store_notebook_object_in(int objects_fd, const std::filesystem::path& objects_dir,
                                              std::string_view bytes, FlushBatch* batch = nullptr);

}  // namespace tessak
