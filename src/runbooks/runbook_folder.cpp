#include "runbooks/runbook_folder.hpp"

#include <vector>

#include "common/real_path.hpp"
#include "common/utf8.hpp"
#include "workspace/notes_root.hpp"
#include "runbooks/runbook_record.hpp"
#include "runbooks/runbook_text.hpp"

namespace tessak {
namespace {

AppError outside_vault() { return AppError::other("path is outside the vault"); }

// The deepest folder of the path that exists already, so that it can be checked before
// anything is created through a link that leads elsewhere.
std::filesystem::path deepest_existing(const std::filesystem::path& root, const std::vector<std::string_view>& pieces) {
  auto path = root;
  for (const auto piece : pieces) {
    auto next = path / std::string(piece);
    std::error_code ec;
    if (!std::filesystem::exists(next, ec)) break;
    path = std::move(next);
  }
  return path;
}

Status require_within(const std::filesystem::path& path, const std::filesystem::path& vault_root) {
  std::error_code ec;
  const auto canonical = std::filesystem::canonical(path, ec);
  if (ec) return fail(app_error_from_io(ec));
  if (!path_is_within(canonical, vault_root)) return fail(outside_vault());
  return {};
}

}  // namespace

Result<std::filesystem::path> runbooks_folder(const std::filesystem::path& vault_root, std::string_view folder_text) {
  auto text = trim_path_separators(trim_unicode_white_space(folder_text));
  if (text.empty()) text = kDefaultRunbooksFolder;
  for (const auto piece : split_any(text, "/\\")) {
    if (piece == "..") return fail(AppError::other("invalid runbooks folder"));
  }
  std::vector<std::string_view> pieces;
  for (const auto piece : split_any(text, "/")) {
    if (!piece.empty() && piece != ".") pieces.push_back(piece);
  }

  TRY_STATUS(require_within(deepest_existing(vault_root, pieces), vault_root));
  auto folder = vault_root;
  for (const auto piece : pieces) folder /= std::string(piece);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(app_error_from_io(ec));
  auto canonical = std::filesystem::canonical(folder, ec);
  if (ec) return fail(app_error_from_io(ec));
  if (!path_is_within(canonical, vault_root)) return fail(outside_vault());
  return canonical;
}

}  // namespace tessak
