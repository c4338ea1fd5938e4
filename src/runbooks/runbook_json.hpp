/*
 * Declares the JSON writers: one object for a document, and an array of objects for hits, entities
 * and related runbooks.
 */
#pragma once

#include <vector>

#include "common/json/write.hpp"
#include "runbooks/runbook_entities.hpp"
#include "runbooks/runbook_files.hpp"
#include "runbooks/runbook_related.hpp"
#include "runbooks/runbook_search.hpp"

namespace tessak {

json::Json runbook_document_json(const RunbookDocument& document);
json::Json runbook_hits_json(const std::vector<RunbookHit>& hits);
json::Json runbook_entities_json(const std::vector<RunbookEntity>& entities);
json::Json related_runbooks_json(const std::vector<RelatedRunbook>& related);

}  // namespace tessak
