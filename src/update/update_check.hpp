#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "update/release_source.hpp"

namespace tessak {

inline constexpr std::string_view kCurrentVersion = TESSAK_VERSION;

struct UpdateInfo {
  std::string current_version;
  std::optional<std::string> latest_version;
  bool update_available = false;
  std::string url;

  bool operator==(const UpdateInfo&) const = default;
};

// The body of `check_for_update`: reads the release listing and compares its newest published
// release with the running version. It never fails; every problem answers "no update".
UpdateInfo check_for_update(const ReleaseSource& source);
UpdateInfo check_for_update();  // with release_source_from_environment()

// {currentVersion, latestVersion, updateAvailable, url}, in that order.
nlohmann::ordered_json update_info_to_json(const UpdateInfo& info);

}  // namespace tessak
