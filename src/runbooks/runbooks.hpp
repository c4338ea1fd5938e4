#pragma once

// The runbooks as the commands and the application use them: runbook files and their folder,
// front matter, search, related runbooks and entities, comment threads, sharing to another
// workspace, and the cache that keeps the notes folder's runbooks prepared.

#include "runbooks/comment_threads.hpp"
#include "runbooks/front_matter.hpp"
#include "runbooks/runbook_cache.hpp"
#include "runbooks/runbook_entities.hpp"
#include "runbooks/runbook_files.hpp"
#include "runbooks/runbook_folder.hpp"
#include "runbooks/runbook_related.hpp"
#include "runbooks/runbook_search.hpp"
#include "runbooks/runbook_share.hpp"
