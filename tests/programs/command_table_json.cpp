// Writes the command table as JSON on standard output, for the interface's tests, which hold
// the page's calls and their generated argument and answer types against it: each command's
// argument keys and kinds and its answer, and the keys of every record the table names that the
// back end describes.

#include <cstdio>
#include <string_view>

#include "ai/model_discovery.hpp"
#include "ai/docgen/redaction_preview.hpp"
#include "ai/quality/analyze_quality.hpp"
#include "application/crash_report.hpp"
#include "commands/command_table.hpp"
#include "commands/record_types.hpp"
#include "common/json/write.hpp"
#include "infrastructure/activity/activity_entry.hpp"
#include "infrastructure/host_probe.hpp"
#include "notebook/incoming_note.hpp"
#include "notebook/notebook_change.hpp"
#include "notebook/notebook_snapshot.hpp"
#include "notes/documents.hpp"
#include "notes/notes_tree.hpp"
#include "notes/wiki_links.hpp"
#include "runbooks/comment_threads.hpp"
#include "runbooks/runbook_entities.hpp"
#include "runbooks/runbook_files.hpp"
#include "runbooks/runbook_related.hpp"
#include "runbooks/runbook_search.hpp"
#include "sync/relay_probe.hpp"
#include "sync/sync_engine.hpp"
#include "sync/sync_status.hpp"
#include "terminal/terminal_sessions.hpp"
#include "update/update_check.hpp"
#include "workspace/manifest.hpp"
#include "workspace/workspace_info.hpp"
#include "workspace/workspace_list.hpp"

namespace {

using tessak::json::Json;

// Maps each ArgKind to the name written in the JSON; a value outside the listed kinds gives an
// empty string.
std::string_view kind_name(tessak::ArgKind kind) {
  using enum tessak::ArgKind;
  switch (kind) {
    case Text: return "text";
    case OptionalText: return "optionalText";
    case U16: return "u16";
    case Bool: return "bool";
    case OptionalU64: return "optionalU64";
    case Role: return "role";
    case Bytes: return "bytes";
    case Record: return "record";
    case RecordList: return "recordList";
    case AnyJson: return "anyJson";
  }
  return "";
}

// The records that commands take or answer, each under the name its description carries.
template <class... Records>
Json record_keys() {
  Json records = Json::object();
  // Reads each record's compile-time description: its name becomes the key and its keys an array.
  // A record with the same name as an earlier one would replace it.
  const auto add = [&records]<class R>() {
    constexpr const auto& description = tessak::json::Describe<R>::record;
    Json keys = Json::array();
    for (const auto key : description.keys) keys.push_back(key);
    records[std::string(description.name)] = std::move(keys);
  };
  (add.template operator()<Records>(), ...);
  return records;
}

}  // namespace

// Builds one object with commands and records. Each command gives its name, arguments and result.
// Each argument gives its key, its kind name, whether may_be_absent holds for that kind, and
// recordType only when one is set.
int main() {
  using namespace tessak;
  Json commands = Json::array();
  for (const auto& spec : command_table()) {
    Json args = Json::array();
    for (const auto& arg : spec.args) {
      Json entry = {{"key", arg.key}, {"kind", kind_name(arg.kind)}, {"optional", may_be_absent(arg.kind)}};
      if (!arg.record_type.empty()) entry["recordType"] = arg.record_type;
      args.push_back(std::move(entry));
    }
    commands.push_back({{"name", spec.name}, {"args", std::move(args)}, {"result", spec.result}});
  }
  // Only the types listed here get a keys entry; a record named in the command table but missing
  // from this list has none.
  Json records =
      record_keys<ActivityEntry, Cluster, CrashReport, DeviceApprovalRequest, DocumentSummary, KubeContextFailure,
                  ModelDiscovery, NewDeviceApprovalRequest, NoteEntry, NoteLink, NoteWriteOutcome, NotebookChange, NotebookIndexResult,
                  NotebookSnapshotResult, NotebookSyncReport, NotebookSyncStatus, PingResult, ProviderConfig,
                  QualityReport, RecentSession, RedactionPreview, RelatedRunbook, RelayCheck, RunbookCommentThread,
                  RunbookDocument, RunbookEntity, RunbookHit, Secret, Server, TerminalAiRequest, TranscriptInput,
                  UpdateInfo, WorkspaceInfo, WorkspaceMember, WorkspaceOnboardingStatus, WorkspaceSummary>();
  const std::string text =
      json::to_pretty(Json{{"commands", std::move(commands)}, {"records", std::move(records)}}) + "\n";
  // Exits 0 only if the whole text reached standard output; a short write gives 1.
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
