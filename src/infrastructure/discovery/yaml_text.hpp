#pragma once

#include <optional>
#include <string>

namespace YAML {
class Node;
}

namespace tessak {

// The node's text when the YAML core schema types it as a string: a quoted or block scalar,
// a scalar tagged !!str, or a plain scalar that reads as no null, boolean, integer or float
// (so a plain 123 or true is not text).
std::optional<std::string> yaml_text(const YAML::Node& node);

}  // namespace tessak
