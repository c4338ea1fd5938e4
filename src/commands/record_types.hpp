/*
 * Maps each record type name that the command table's rows use to a C++ type, one RecordTypeOf
 * specialization per name, through std::type_identity. A row's argument then resolves at compile
 * time to the type its name selects.
 */
#pragma once

#include <type_traits>

#include "ai/ai.hpp"
#include "ai/docgen.hpp"
#include "commands/arguments.hpp"
#include "infrastructure/infrastructure.hpp"
#include "infrastructure/secrets_vault.hpp"
#include "workspace/workspace_admin.hpp"

// The records that the table's rows take as arguments, by the type names the rows give them.
namespace tessak {

// The specialization is chosen by the exact string, so the name here must match the row's text
// character for character.
template <>
struct RecordTypeOf<"NewDeviceApprovalRequest"> : std::type_identity<NewDeviceApprovalRequest> {};
template <>
struct RecordTypeOf<"Secret"> : std::type_identity<Secret> {};
template <>
struct RecordTypeOf<"Server"> : std::type_identity<Server> {};
template <>
struct RecordTypeOf<"Cluster"> : std::type_identity<Cluster> {};
template <>
struct RecordTypeOf<"RecentSession"> : std::type_identity<RecentSession> {};
template <>
struct RecordTypeOf<"ProviderConfig"> : std::type_identity<ProviderConfig> {};
template <>
struct RecordTypeOf<"TerminalAiRequest"> : std::type_identity<TerminalAiRequest> {};
template <>
struct RecordTypeOf<"TranscriptInput"> : std::type_identity<TranscriptInput> {};

}  // namespace tessak
