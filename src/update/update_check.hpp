#pragma once

#include <optional>
#include <string>

#include "common/json/record.hpp"
#include "update/release_source.hpp"

namespace tessak {

inline constexpr std::string_view kCurrentVersion = TESSAK_VERSION;

struct UpdateInfo {
  std::string current_version;
  std::optional<std::string> latest_version;
  bool update_available = false;
  std::string url;
  // Only on an answer whose check could not be made: why, for the user. An answer without it
  // is the listing's own word, "no update" included.
  std::optional<std::string> check_error;

  bool operator==(const UpdateInfo&) const = default;
};

template <>
struct json::Describe<UpdateInfo> {
  static constexpr auto record = json::describe_record<UpdateInfo>(
      "UpdateInfo", json::required("currentVersion", &UpdateInfo::current_version),
      json::optional("latestVersion", &UpdateInfo::latest_version, json::WhenAbsent::null),
      json::required("updateAvailable", &UpdateInfo::update_available), json::required("url", &UpdateInfo::url),
      json::optional("checkError", &UpdateInfo::check_error, json::WhenAbsent::omit));
};

// The body of `check_for_update`: reads the release listing and compares its newest published
// release with the running version. It never fails: a check that could not be made answers
// "no update" with its reason in `check_error`.
UpdateInfo check_for_update(const ReleaseSource& source);
UpdateInfo check_for_update();  // with release_source_from_environment()

}  // namespace tessak
