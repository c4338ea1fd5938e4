/*
 * Defines two records with defaulted equality and JSON field descriptions: one for each opened
 * session in the activity log, and one for each recently closed terminal session. The descriptions
 * map the fields to camel-case keys; `refId` is optional in both records and every other key is
 * required.
 */
#pragma once

#include <optional>
#include <string>

#include "common/json/record.hpp"

namespace tessak {

// One opened SSH or Kubernetes session in the activity log.
struct ActivityEntry {
  std::string id;
  std::string kind;
  std::string target;
  std::optional<std::string> ref_id;
  std::string at;

  // Compares every field, so an absent `ref_id` differs from a present empty one.
  bool operator==(const ActivityEntry&) const = default;
};

template <>
struct json::Describe<ActivityEntry> {
  static constexpr auto record = json::describe_record<ActivityEntry>(
      "ActivityEntry", json::required("id", &ActivityEntry::id), json::required("kind", &ActivityEntry::kind),
      json::required("target", &ActivityEntry::target), json::optional("refId", &ActivityEntry::ref_id),
      json::required("at", &ActivityEntry::at));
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

template <>
struct json::Describe<RecentSession> {
  static constexpr auto record = json::describe_record<RecentSession>(
      "RecentSession", json::required("id", &RecentSession::id), json::required("kind", &RecentSession::kind),
      json::required("title", &RecentSession::title), json::optional("refId", &RecentSession::ref_id),
      json::required("closedAt", &RecentSession::closed_at));
};

}  // namespace tessak
