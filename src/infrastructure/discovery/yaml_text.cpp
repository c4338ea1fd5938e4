/*
 * Decides whether a yaml-cpp scalar is a string under the YAML core schema: scalars tagged "!" or
 * !!str are text outright, and untagged plain scalars ("?") are text unless the regex reads them
 * as null, boolean, integer or float.
 */
#include "infrastructure/discovery/yaml_text.hpp"

#include <regex>

#include <yaml-cpp/yaml.h>

namespace tessak {
namespace {

bool plain_scalar_is_text(const std::string& scalar) {
  static const std::regex null_bool_number(
      "~|null|Null|NULL|true|True|TRUE|false|False|FALSE"
      "|[-+]?[0-9]+|0o[0-7]+|0x[0-9a-fA-F]+"
      "|[-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)([eE][-+]?[0-9]+)?"
      "|[-+]?\\.(inf|Inf|INF)|\\.nan|\\.NaN|\\.NAN",
      std::regex::ECMAScript | std::regex::optimize);
  // An empty plain scalar reads as null, so it is not text.
  return !scalar.empty() && !std::regex_match(scalar, null_bool_number);
}

}  // namespace

std::optional<std::string> yaml_text(const YAML::Node& node) {
  if (!node.IsDefined() || !node.IsScalar()) return std::nullopt;
  const std::string& tag = node.Tag();
  if (tag == "!" || tag == "tag:yaml.org,2002:str") return node.Scalar();
  if (tag == "?" && plain_scalar_is_text(node.Scalar())) return node.Scalar();
  return std::nullopt;
}

}  // namespace tessak
