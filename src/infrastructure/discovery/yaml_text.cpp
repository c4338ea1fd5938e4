#include "infrastructure/discovery/yaml_text.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include <yaml-cpp/yaml.h>

namespace tessak {
namespace {

bool all_of(std::string_view text, bool (*accepts)(char)) {
  return !text.empty() && std::all_of(text.begin(), text.end(), accepts);
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_octal(char c) { return c >= '0' && c <= '7'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string_view without_sign(std::string_view text) {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  return text;
}

// [-+]? ( \.[0-9]+ | [0-9]+ ( \. [0-9]* )? ) ( [eE] [-+]? [0-9]+ )?
bool is_core_float(std::string_view text) {
  text = without_sign(text);
  const std::size_t exponent = text.find_first_of("eE");
  if (exponent != std::string_view::npos) {
    if (!all_of(without_sign(text.substr(exponent + 1)), is_digit)) return false;
    text = text.substr(0, exponent);
  }
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return all_of(text, is_digit);
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction = text.substr(dot + 1);
  if (whole.empty()) return all_of(fraction, is_digit);
  return all_of(whole, is_digit) && (fraction.empty() || all_of(fraction, is_digit));
}

// What the YAML 1.2 core schema resolves to null, a boolean, an integer or a float.
bool is_core_non_string(std::string_view text) {
  static constexpr std::array<std::string_view, 16> words = {
      "~",     "null",  "Null",  "NULL", "true", "True",  "TRUE",  "false",
      "False", "FALSE", ".nan",  ".NaN", ".NAN", ".inf",  ".Inf",  ".INF"};
  if (std::find(words.begin(), words.end(), text) != words.end()) return true;
  const std::string_view unsigned_text = without_sign(text);
  if (unsigned_text == ".inf" || unsigned_text == ".Inf" || unsigned_text == ".INF") return true;
  if (text.starts_with("0o") && all_of(text.substr(2), is_octal)) return true;
  if (text.starts_with("0x") && all_of(text.substr(2), is_hex)) return true;
  return is_core_float(text);  // integers included
}

}  // namespace

std::optional<std::string> yaml_text(const YAML::Node& node) {
  if (!node.IsDefined() || !node.IsScalar()) return std::nullopt;
  const std::string& tag = node.Tag();
  if (tag == "!" || tag == "tag:yaml.org,2002:str") return node.Scalar();
  if (tag == "?" && !node.Scalar().empty() && !is_core_non_string(node.Scalar())) return node.Scalar();
  return std::nullopt;
}

}  // namespace tessak
