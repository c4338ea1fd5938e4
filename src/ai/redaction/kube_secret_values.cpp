#include "ai/redaction/kube_secret_values.hpp"

#include <algorithm>

namespace tessak {
namespace {

bool is_base64_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

std::string_view trim_end(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::string_view unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// The value of "kind: X" or "\"kind\": \"X\"," when the line is one.
std::optional<std::string_view> kind_value(std::string_view body) {
  std::string_view rest;
  if (body.starts_with("kind:")) rest = body.substr(5);
  else if (body.starts_with("\"kind\":")) rest = body.substr(7);
  else return std::nullopt;
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (rest.ends_with(',')) rest.remove_suffix(1);
  return unquoted(rest);
}

// The data keys of the built-in Secret types that hold a secret and that nothing else is named:
// a TLS key, an SSH key, registry credentials. Their values are secret also where the lines
// around them (`data:`, `kind: Secret`) were not recorded.
bool is_secret_type_key(std::string_view key) {
  return key == "tls.key" || key == "ssh-privatekey" || key == ".dockerconfigjson" || key == ".dockercfg";
}

// A line that may begin with one of them, quoted or not.
bool starts_secret_type_key(std::string_view body) {
  if (body.starts_with('"')) body.remove_prefix(1);
  if (body.empty()) return false;
  switch (body.front()) {
    case 't': return body.starts_with("tls.key");
    case 's': return body.starts_with("ssh-privatekey");
    case '.': return body.starts_with(".docker");
    default: return false;
  }
}

}  // namespace

bool looks_base64(std::string_view value) {
  if (value.size() < 4 || value.size() % 4 != 0) return false;
  std::string_view body = value;
  std::size_t padding = 0;
  while (padding < 2 && body.ends_with('=')) {
    body.remove_suffix(1);
    ++padding;
  }
  if (!std::all_of(body.begin(), body.end(), is_base64_char)) return false;
  if (padding > 0) return true;
  return value.size() >= 8 && std::any_of(body.begin(), body.end(), [](char c) { return c < 'a' || c > 'z'; });
}

bool KubeSecretValues::is_secret_value(std::string_view value) const {
  return string_data_ || document_is_secret_ || looks_base64(value);
}

std::optional<ValueSpan> KubeSecretValues::observe(std::string_view line) {
  // Outside a block only lines that start with these can change anything; most lines of a
  // session do not.
  if (!block_indent_) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt;
    const char c = line[first];
    if (c != 'k' && c != 'd' && c != 's' && c != '"' && c != '-' && !starts_secret_type_key(line.substr(first)))
      return std::nullopt;
  }
  const std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
  const std::string_view body = trim_end(line.substr(indent));
  if (body.empty()) return std::nullopt;
  if (indent == 0 && (body == "---" || body.starts_with("--- "))) {
    *this = KubeSecretValues();
    return std::nullopt;
  }
  if (block_indent_ && indent <= *block_indent_) {
    block_indent_.reset();
    member_indent_.reset();
  }
  if (!block_indent_) {
    if (const auto kind = kind_value(body)) document_is_secret_ = *kind == "Secret";
    const bool data = body == "data:" || body == "\"data\": {";
    const bool string_data = body == "stringData:" || body == "\"stringData\": {";
    if (data || string_data) {
      block_indent_ = indent;
      string_data_ = string_data;
      return std::nullopt;
    }
    if (!starts_secret_type_key(body)) return std::nullopt;
    const auto split = split_member(body);
    if (!split || !is_secret_type_key(split->key) || !looks_base64(split->value)) return std::nullopt;
    return ValueSpan{indent + static_cast<std::size_t>(split->value.data() - body.data()), split->value.size()};
  }
  if (!member_indent_) member_indent_ = indent;
  if (indent > *member_indent_) {
    // A line of a block value ("key: |"): only a Secret's is known to be secret.
    if (string_data_ || document_is_secret_) return ValueSpan{indent, body.size()};
    return std::nullopt;
  }
  return member(body, indent);
}

std::optional<KubeSecretValues::Member> KubeSecretValues::split_member(std::string_view body) {
  std::size_t colon = std::string_view::npos;
  std::string_view key;
  if (body.starts_with('"')) {
    const std::size_t key_end = body.find('"', 1);
    if (key_end != std::string_view::npos && body.substr(key_end + 1).starts_with(':')) {
      colon = key_end + 1;
      key = body.substr(1, key_end - 1);
    }
  } else {
    colon = body.find(": ");
    key = body.substr(0, colon);
  }
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view value = body.substr(colon + 1);
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  if (value.ends_with(',')) value.remove_suffix(1);
  if (value.empty() || value.front() == '|' || value.front() == '>') return std::nullopt;
  const std::string_view inner = unquoted(value);
  if (inner.empty()) return std::nullopt;
  return Member{key, inner};
}

std::optional<ValueSpan> KubeSecretValues::member(std::string_view body, std::size_t indent) {
  const auto split = split_member(body);
  if (!split || !is_secret_value(split->value)) return std::nullopt;
  return ValueSpan{indent + static_cast<std::size_t>(split->value.data() - body.data()), split->value.size()};
}

}  // namespace tessak
