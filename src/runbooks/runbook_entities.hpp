#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessak {

// What an incident touched: kind "error", "service", "kube", "host" or "command"; the value is
// lower-case.
struct RunbookEntity {
  std::string kind;
  std::string value;
  bool operator==(const RunbookEntity&) const = default;
};

inline constexpr std::size_t kMaxEntitiesPerKind = 12;

// The entities of a runbook in discovery order, each (kind, value) once, at most 12 per kind.
std::vector<RunbookEntity> extract_entities(std::string_view title, const std::vector<std::string>& tags,
                                            std::string_view body);

// Appends unless the pair is already listed or its kind is full.
void add_entity(std::vector<RunbookEntity>& entities, std::string_view kind, std::string value);

// The text without the punctuation that wraps words in prose and shell lines.
std::string_view trim_entity_token(std::string_view text);

// 1 to 63 bytes of a-z, 0-9, "-" and ".", with at least one letter.
bool is_valid_kube_name(std::string_view text);

float entity_weight(std::string_view kind);

}  // namespace tessak
