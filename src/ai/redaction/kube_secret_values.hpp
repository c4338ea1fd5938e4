#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tessak {

// Where a secret value lies in a line: its offset and length.
struct ValueSpan {
  std::size_t offset = 0;
  std::size_t length = 0;
};

// Padded base64 as kubectl prints a Secret's bytes. Short lower-case words ("info", "postgres")
// have that form too and are far likelier plain configuration, so they do not count.
bool looks_base64(std::string_view value);

// Follows Kubernetes manifests line by line, as kubectl prints them in YAML or in JSON, and
// finds the values of a Secret's `data` and `stringData` members, which are secrets whatever
// their names. kubectl prints `data` before `kind`, so a `data` value is taken for a Secret's
// when its document said so earlier or when it has the base64 form every Secret value has; a
// ConfigMap's plain values (a word, a number, a block of configuration) are left alone. The
// keys that only a Secret of a built-in type holds ("tls.key") are secret on their own.
class KubeSecretValues {
 public:
  // Takes the next line (without its line end) and answers the secret value it holds, if any.
  std::optional<ValueSpan> observe(std::string_view line);

 private:
  struct Member {
    std::string_view key;
    std::string_view value;  // unquoted
  };
  static std::optional<Member> split_member(std::string_view body);
  std::optional<ValueSpan> member(std::string_view line, std::size_t indent);
  bool is_secret_value(std::string_view value) const;

  bool document_is_secret_ = false;
  std::optional<std::size_t> block_indent_;   // of the `data:` line whose members follow
  std::optional<std::size_t> member_indent_;  // of the block's first member
  bool string_data_ = false;
};

}  // namespace tessak
