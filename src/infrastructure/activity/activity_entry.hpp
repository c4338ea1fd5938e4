#pragma once

#include <optional>
#include <string>

namespace tessak {

// One opened SSH or Kubernetes session in the activity log.
struct ActivityEntry {
  std::string id;
  std::string kind;
  std::string target;
  std::optional<std::string> ref_id;
  std::string at;

  bool operator==(const ActivityEntry&) const = default;
};

// A recently closed terminal session; the page owns the list and its rules.
struct RecentSession {
  std::string id;
  std::string kind;
  std::string title;
  std::optional<std::string> ref_id;
  std::string closed_at;

  bool operator==(const RecentSession&) const = default;
};

}  // namespace tessak
