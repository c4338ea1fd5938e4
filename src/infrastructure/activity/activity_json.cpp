/*
 * Writes activity entries and recent sessions as JSON arrays whose objects keep a fixed key order,
 * and reads a recent session back. Serializing builds each object by hand in the same order as the
 * field descriptions; reading goes through RecordReader with the record's key list.
 */
#include "infrastructure/activity/activity_json.hpp"

namespace tessak {

nlohmann::ordered_json serialize_activity(const std::vector<ActivityEntry>& entries) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& entry : entries) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["id"] = entry.id;
    object["kind"] = entry.kind;
    object["target"] = entry.target;
    // An absent `ref_id` leaves the key out rather than writing null.
    if (entry.ref_id) object["refId"] = *entry.ref_id;
    object["at"] = entry.at;
    array.push_back(std::move(object));
  }
  return array;
}

nlohmann::ordered_json serialize_recent_sessions(const std::vector<RecentSession>& sessions) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& session : sessions) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["id"] = session.id;
    object["kind"] = session.kind;
    object["title"] = session.title;
    if (session.ref_id) object["refId"] = *session.ref_id;
    object["closedAt"] = session.closed_at;
    array.push_back(std::move(object));
  }
  return array;
}

}  // namespace tessak

namespace tessak::json {

ReadResult<RecentSession> Reader<RecentSession>::read(const Value& value) {
  // The five keys a RecentSession may have, handed to RecordReader::open.
  static constexpr std::string_view fields[] = {"id", "kind", "title", "refId", "closedAt"};
  // TRY returns the first error at once, so a session is built only when every required field
  // reads.
  const auto r = TRY(RecordReader::open(value, "RecentSession", fields));
  RecentSession session;
  session.id = TRY(r.required<std::string>("id"));
  session.kind = TRY(r.required<std::string>("kind"));
  session.title = TRY(r.required<std::string>("title"));
  session.ref_id = TRY(r.optional<std::string>("refId"));
  session.closed_at = TRY(r.required<std::string>("closedAt"));
  return session;
}

}  // namespace tessak::json
