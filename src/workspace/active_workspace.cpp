#include "workspace/active_workspace.hpp"

#include <fcntl.h>

#include <cerrno>

#include "common/app_data_dir.hpp"
#include "common/files.hpp"
#include "common/json/read.hpp"
#include "common/json/write.hpp"
#include "common/rooted_files.hpp"
#include "workspace/device_identity.hpp"
#include "workspace/file_updates.hpp"
#include "workspace/manifest.hpp"
#include "workspace/registry.hpp"
#include "workspace/team.hpp"
#include "workspace/workspace_open.hpp"

namespace tessak {
namespace {

// A missing file is an input too (an opening would make it); an unreadable one is not.
// Checked before every call, so the opening's failure tells a missing file, not a look first.
std::optional<std::optional<std::string>> read_if_present(const std::filesystem::path& path) {
  int open_error = 0;
  auto text = read_regular_file_at(AT_FDCWD, path.c_str(), 0, path, kMaxRecordFileBytes, &open_error);
  if (text) return std::optional<std::string>(std::move(*text));
  if (open_error == ENOENT || open_error == ENOTDIR) return std::optional<std::string>{};
  return std::nullopt;
}

bool is_secret_file_name(const std::string& name) { return name.starts_with("local-") && name.ends_with(".json"); }

// Whether the inputs name `root`, the root the opening was made from, as the active workspace and
// hold, as its manifest, what the opening found or left there: only then is the opening the
// opening of these bytes. An opening that changes nothing writes nothing, so the file may keep a
// layout of its own.
bool describes_opening(const OpeningInputs& inputs, const std::filesystem::path& root,
                       const WorkspaceContext& opened) {
  if (!inputs.registry || !inputs.manifest) return false;
  const auto registry = json::read_text<WorkspaceRegistry>(*inputs.registry);
  if (!registry) return false;
  const auto active = active_root(*registry);
  if (!active || *active != root) return false;
  const auto manifest = parse_manifest(*inputs.manifest);
  return manifest && json::write(*manifest) == json::write(opened.manifest);
}

}  // namespace

std::optional<OpeningInputs> read_opening_inputs(const RootFolder& root) {
  OpeningInputs inputs;
  auto data_dir = app_data_dir_location();
  if (!data_dir) return std::nullopt;
  inputs.data_dir = std::move(*data_dir);
  auto registry = read_if_present(inputs.data_dir / "workspaces.json");
  if (!registry) return std::nullopt;
  inputs.registry = std::move(*registry);
  inputs.root = root.path();
  // As the opening reads it: a link is no manifest.
  auto manifest = read_file_below(root, std::string(kManifestFileName));
  if (!manifest) return std::nullopt;
  inputs.manifest = std::move(*manifest);

  // Listed and read through one opening of the folder.
  const auto devices = open_folder_below(root, devices_relative_dir());
  if (!devices) return std::nullopt;
  if (!*devices) return inputs;
  const auto entries = list_open_folder((*devices)->get());
  if (!entries) return std::nullopt;
  for (const auto& entry : *entries) {
    inputs.device_names.push_back(entry.name);
    if (entry.type != RootedEntryType::File || !is_secret_file_name(entry.name)) continue;
    auto bytes = read_file_in((*devices)->get(), entry.name, root.path() / devices_relative_dir() / entry.name);
    if (!bytes) return std::nullopt;
    inputs.device_secret_files.push_back(std::move(*bytes));
  }
  return inputs;
}

Result<std::shared_ptr<const ActiveWorkspace>> KeptWorkspace::current() {
  std::shared_ptr<const Kept> kept;
  {
    const std::lock_guard lock(mutex_);
    kept = kept_;
  }
  if (kept && read_opening_inputs(kept->workspace->context.root) == kept->inputs) return kept->workspace;
  return refresh();
}

Result<std::shared_ptr<const ActiveWorkspace>> KeptWorkspace::refresh() {
  // Opened and read under the lock that every opening takes, so that no opening of this
  // program changes the files between the two.
  std::shared_ptr<const Kept> fresh;
  std::shared_ptr<const ActiveWorkspace> workspace;
  {
    const auto files = lock_workspace_files();
    const auto root = active_workspace_root();
    auto opened = root ? open_workspace_context(*root) : Result<WorkspaceContext>(fail(root.error()));
    if (!opened) {
      const std::lock_guard lock(mutex_);
      kept_.reset();
      return fail(std::move(opened).error());
    }
    const WorkspaceRole role = current_role(*opened);
    workspace = std::make_shared<const ActiveWorkspace>(ActiveWorkspace{std::move(*opened), role});
    auto inputs = read_opening_inputs(workspace->context.root);
    if (inputs && describes_opening(*inputs, *root, workspace->context)) {
      fresh = std::make_shared<const Kept>(Kept{std::move(*inputs), workspace});
    }
  }
  const std::lock_guard lock(mutex_);
  kept_ = std::move(fresh);
  return workspace;
}

}  // namespace tessak
