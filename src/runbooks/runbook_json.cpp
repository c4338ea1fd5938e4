/*
 * Turns runbook documents, search hits, entities and related runbooks into JSON for the page,
 * writing one object per item. It uses the same camel-case keys as the Describe records, such as
 * "relPath".
 */
#include "runbooks/runbook_json.hpp"

namespace tessak {
namespace {

// An absent date is written as JSON null, as WhenAbsent::null does in the records, rather than
// leaving the key out.
json::Json optional_text(const std::optional<std::string>& text) { return text ? json::Json(*text) : json::Json(nullptr); }

json::Json text_list(const std::vector<std::string>& texts) {
  auto array = json::Json::array();
  for (const auto& text : texts) array.push_back(text);
  return array;
}

}  // namespace

json::Json runbook_document_json(const RunbookDocument& document) {
  json::Json object = json::Json::object();
  object["id"] = document.id;
  object["relPath"] = document.rel_path;
  object["title"] = document.title;
  object["date"] = optional_text(document.date);
  object["tags"] = text_list(document.tags);
  object["content"] = document.content;
  return object;
}

json::Json runbook_hits_json(const std::vector<RunbookHit>& hits) {
  auto array = json::Json::array();
  for (const auto& hit : hits) {
    json::Json object = json::Json::object();
    object["id"] = hit.id;
    object["relPath"] = hit.rel_path;
    object["title"] = hit.title;
    object["date"] = optional_text(hit.date);
    object["tags"] = text_list(hit.tags);
    object["score"] = hit.score;
    object["snippet"] = hit.snippet;
    object["solution"] = hit.solution;
    array.push_back(std::move(object));
  }
  return array;
}

json::Json runbook_entities_json(const std::vector<RunbookEntity>& entities) {
  auto array = json::Json::array();
  for (const auto& entity : entities) {
    json::Json object = json::Json::object();
    object["kind"] = entity.kind;
    object["value"] = entity.value;
    array.push_back(std::move(object));
  }
  return array;
}

json::Json related_runbooks_json(const std::vector<RelatedRunbook>& related) {
  auto array = json::Json::array();
  for (const auto& entry : related) {
    json::Json object = json::Json::object();
    object["id"] = entry.id;
    object["relPath"] = entry.rel_path;
    object["title"] = entry.title;
    object["date"] = optional_text(entry.date);
    object["score"] = entry.score;
    // Shared entities nest as the same kind/value objects that runbook_entities_json writes.
    object["shared"] = runbook_entities_json(entry.shared);
    array.push_back(std::move(object));
  }
  return array;
}

}  // namespace tessak
