#pragma once

#include "ai/docgen/transcript.hpp"
#include "ai/provider_config.hpp"
#include "ai/terminal_ai_request.hpp"
#include "commands/arguments.hpp"
#include "infrastructure/activity/activity_entry.hpp"
#include "infrastructure/inventory/cluster.hpp"
#include "infrastructure/inventory/server.hpp"
#include "infrastructure/secrets/secret.hpp"
#include "workspace/device_approvals.hpp"

// The records that the table's rows take as arguments, by the type names the rows give them.
namespace tessak {

template <>
struct RecordTypeOf<"NewDeviceApprovalRequest"> {
  using type = NewDeviceApprovalRequest;
};
template <>
struct RecordTypeOf<"Secret"> {
  using type = Secret;
};
template <>
struct RecordTypeOf<"Server"> {
  using type = Server;
};
template <>
struct RecordTypeOf<"Cluster"> {
  using type = Cluster;
};
template <>
struct RecordTypeOf<"RecentSession"> {
  using type = RecentSession;
};
template <>
struct RecordTypeOf<"ProviderConfig"> {
  using type = ProviderConfig;
};
template <>
struct RecordTypeOf<"TerminalAiRequest"> {
  using type = TerminalAiRequest;
};
template <>
struct RecordTypeOf<"TranscriptInput"> {
  using type = TranscriptInput;
};

}  // namespace tessak
