/*
 * Finds the errors, services, Kubernetes objects, hosts and commands a runbook mentions, and keeps
 * each as a lower-case (kind, value) pair. extract_entities lowers the title, tags and body as one
 * text and runs three passes over it: it splits the text into tokens for word entities, searches
 * it for fixed error phrases, then reads the body's shell lines for kube objects and commands.
 * Every find goes through add_entity, which drops repeats and caps each kind, so the order of
 * these passes decides which entities survive the cap. entity_weight gives the weight each kind
 * carries when related runbooks are scored.
 */
#include "runbooks/runbook_entities.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <unordered_set>

#include "common/unicode_case.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"
#include "runbooks/runbook_text.hpp"

namespace tessak {
namespace {

using WordSet = std::unordered_set<std::string_view>;

// Names are matched whole after take has trimmed the token, so "redis-server" is not a service.
const WordSet& services() {
  static const WordSet words = {
      "redis",    "nginx",      "postgres", "postgresql", "mysql",     "mariadb", "mongodb",  "mongo",
      "kafka",    "rabbitmq",   "elasticsearch", "opensearch", "etcd", "haproxy", "traefik",  "prometheus",
      "grafana",  "vault",      "consul",   "memcached",  "docker",    "containerd", "kubelet", "coredns",
      "envoy",    "istio",      "minio",    "clickhouse", "cassandra", "zookeeper", "jenkins", "gitlab",
      "apache",   "httpd",      "php-fpm",  "gunicorn",   "uwsgi",     "celery",  "sidekiq",  "sshd",
      "systemd",  "journald",   "keepalived", "varnish",  "fluentd",   "logstash", "kibana",
  };
  return words;
}

const WordSet& failure_words() {
  static const WordSet words = {
      "oomkilled", "crashloopbackoff", "imagepullbackoff", "errimagepull", "evicted", "econnrefused", "econnreset",
      "etimedout", "enospc",           "eacces",           "emfile",       "sigsegv", "sigkill",      "segfault",
  };
  return words;
}

// Kept as text so that a bare token such as "503" matches; any other number is ignored.
const WordSet& http_status_codes() {
  static const WordSet words = {"400", "401", "403", "404", "408", "409", "410", "413",
                                "422", "429", "500", "501", "502", "503", "504"};
  return words;
}

// Multi-word phrases that token splitting can never produce, so extract_entities finds them by
// substring search in the lowered text.
constexpr std::array<std::string_view, 10> kErrorPhrases = {
    "connection refused",    "permission denied",        "out of memory",
    "no space left on device", "too many open files",    "connection reset by peer",
    "address already in use", "certificate has expired", "name or service not known",
    "connection timed out",
};

// Last labels that mark a file name rather than a host, so "values.yaml" or "nginx.conf" is not
// taken for a host.
const WordSet& file_extensions() {
  static const WordSet words = {
      "md",   "markdown", "yaml", "yml", "json", "txt", "log",  "conf", "cfg",     "ini",    "toml", "lock", "sh",
      "bash", "py",       "rb",   "go",  "rs",   "js",  "ts",   "tsx",  "jsx",     "css",    "html", "htm",  "png",
      "jpg",  "jpeg",     "gif",  "svg", "ico",  "pdf", "zip",  "gz",   "tgz",     "tar",    "bz2",  "xz",   "rpm",
      "deb",  "dmg",      "exe",  "msi", "crt",  "pem", "key",  "csr",  "sock",    "service", "socket", "target",
      "timer", "pid",     "sql",  "db",  "bak",  "tmp", "old",  "orig", "swp",     "env",    "example", "sample",
      "dist", "d",
  };
  return words;
}

// Maps a kubectl resource word, whether singular, plural or short, to the one form used in "kube"
// values, so "deployments/web" and "deploy/web" give the same entity; a linear scan over the small
// table.
std::optional<std::string_view> kube_canonical(std::string_view alias) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 27> aliases = {{
      {"pod", "pod"},         {"pods", "pod"},         {"po", "pod"},
      {"deployment", "deploy"}, {"deployments", "deploy"}, {"deploy", "deploy"},
      {"service", "svc"},     {"services", "svc"},     {"svc", "svc"},
      {"statefulset", "sts"}, {"statefulsets", "sts"}, {"sts", "sts"},
      {"daemonset", "ds"},    {"daemonsets", "ds"},    {"ds", "ds"},
      {"namespace", "ns"},    {"namespaces", "ns"},    {"ns", "ns"},
      {"node", "node"},       {"nodes", "node"},
      {"job", "job"},         {"jobs", "job"},
      {"cronjob", "cronjob"}, {"cronjobs", "cronjob"},
      {"ingress", "ingress"}, {"ingresses", "ingress"}, {"ing", "ingress"},
  }};
  for (const auto& [name, canonical] : aliases) {
    if (name == alias) return canonical;
  }
  return std::nullopt;
}

// Everyday shell tools that say nothing about an incident; a line whose command is one of these
// yields no "command" entity.
const WordSet& trivial_commands() {
  static const WordSet words = {
      "cd",   "ls",     "cat",   "echo",  "pwd",   "exit", "clear", "less",  "more", "man",    "sleep",
      "date", "whoami", "which", "history", "touch", "mkdir", "rmdir", "cp",  "mv",   "rm",     "ln",
      "head", "tail",   "wc",    "sort",  "uniq",  "grep", "sed",   "awk",   "cut",  "tr",     "xargs",
      "find", "tee",    "vi",    "vim",   "nano",  "emacs", "export", "set", "unset", "source", "sh",
      "bash", "zsh",    "sudo",  "watch", "true",  "false", "test",  "printf", "read", "type",
  };
  return words;
}

// Words that run another command and are skipped when looking for a line's command: in "sudo nohup
// redis-cli ping" the command is "redis-cli".
bool is_command_prefix(std::string_view word) {
  return word == "env" || word == "nohup" || word == "watch" || word == "sudo" || word == "time";
}

bool is_lower_letter(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_ipv4(std::string_view token) {
  const auto parts = split_any(token, ".");
  if (parts.size() != 4) return false;
  for (auto part : parts) {
    if (part.empty() || part.size() > 3) return false;
    // Unsigned decimal reading accepts one leading "+", but not a sign alone.
    if (part.front() == '+') part.remove_prefix(1);
    if (part.empty() || !std::all_of(part.begin(), part.end(), is_digit)) return false;
    unsigned value = 0;
    // The digits were checked above and at most three fit easily in unsigned, so the parse result
    // is not inspected.
    std::from_chars(part.data(), part.data() + part.size(), value);
    if (value > 255) return false;
  }
  return true;
}

// Accepts only lower-case names, so it relies on the caller having lowered the text. It needs two
// or more labels of 1 to 63 bytes with no hyphen at either end, and a last label of two or more
// letters that is not a file extension: "db1.prod.internal" passes, while "backup.tar" and "a.b2"
// do not.
bool is_host_name(std::string_view token) {
  if (token.size() > 253 || token.find('.') == std::string_view::npos) return false;
  const auto labels = split_any(token, ".");
  if (labels.size() < 2) return false;
  for (const auto label : labels) {
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    if (!std::all_of(label.begin(), label.end(), [](char c) { return is_lower_letter(c) || is_digit(c) || c == '-'; })) {
      return false;
    }
  }
  const auto last = labels.back();
  return last.size() >= 2 && std::all_of(last.begin(), last.end(), is_lower_letter) && !file_extensions().contains(last);
}

// Parentheses, pipes and "=" split tokens as well as white space, so "$(hostname)", "a|b" and
// "HOST=db.local" yield their parts.
bool is_token_separator(char32_t c) {
  return c == '(' || c == ')' || c == '|' || c == '=' || is_unicode_white_space(c);
}

void add_word_entities(std::vector<RunbookEntity>& entities, std::string_view text) {
  std::size_t start = 0;
  std::size_t pos = 0;
  const auto take = [&](std::string_view raw) {
    auto token = trim_entity_token(raw);
    if (token.empty()) return;
    if (const auto at = token.rfind('@'); at != std::string_view::npos) token.remove_prefix(at + 1);
    if (const auto cut = token.find_first_of(":/"); cut != std::string_view::npos) token = token.substr(0, cut);
    // Dots are stripped at both ends so that a host ending a sentence, as in "db.local.", still
    // matches.
    token = strip_trailing(strip_leading(token, '.'), '.');
    if (token.empty()) return;
    // When several lists match, the first one wins: service, then error, then host.
    if (services().contains(token)) add_entity(entities, "service", std::string(token));
    else if (failure_words().contains(token) || http_status_codes().contains(token)) add_entity(entities, "error", std::string(token));
    else if (is_ipv4(token) || is_host_name(token)) add_entity(entities, "host", std::string(token));
  };
  while (pos < text.size()) {
    std::size_t length = 0;
    const char32_t c = decode_code_point(text.substr(pos), length);
    // When the decoder reports zero length, one byte is consumed so that the loop always advances.
    if (length == 0) length = 1;
    if (is_token_separator(c)) {
      if (pos > start) take(text.substr(start, pos - start));
      // The next token starts after the separator's whole UTF-8 sequence, so no byte of a
      // multi-byte space is left in it.
      start = pos + length;
    }
    pos += length;
  }
  // The last token has no separator after it.
  if (pos > start) take(text.substr(start));
}

// Unicode lower-casing here lets words from the unlowered body match the lower-case lists and kube
// names.
std::string normalise_word(std::string_view word) { return unicode_lower(trim_entity_token(word)); }

// Reads one shell line: namespace flags and type/name arguments become "kube" entities, and the
// line's first real word may become a "command".
void add_code_line_entities(std::vector<RunbookEntity>& entities, std::string_view code) {
  const auto raw_words = split_unicode_white_space(code);
  std::vector<std::string> words;
  words.reserve(raw_words.size());
  for (const auto word : raw_words) words.push_back(normalise_word(word));

  for (std::size_t i = 0; i < words.size();) {
    const auto& word = words[i];
    // "-n prod" gives "ns/prod"; both words are consumed so that the name is not read again as an
    // argument.
    if ((word == "-n" || word == "--namespace") && i + 1 < words.size()) {
      if (is_valid_kube_name(words[i + 1])) add_entity(entities, "kube", "ns/" + words[i + 1]);
      i += 2;
      continue;
    }
    if (word.starts_with("--namespace=")) {
      // Twelve is the length of "--namespace=", so the rest of the word is the name.
      const auto name = std::string_view(word).substr(12);
      if (is_valid_kube_name(name)) add_entity(entities, "kube", "ns/" + std::string(name));
    } else if (const auto slash = word.find('/'); slash != std::string::npos) {
      const auto canonical = kube_canonical(std::string_view(word).substr(0, slash));
      const auto name = std::string_view(word).substr(slash + 1);
      if (canonical && is_valid_kube_name(name)) add_entity(entities, "kube", std::string(*canonical) + "/" + std::string(name));
    }
    ++i;
  }

  // Only the first word that is neither an assignment like "FOO=1" nor a prefix such as "sudo" is
  // tried; if that word is not command-shaped, the line gives no command.
  const auto candidate = std::find_if(words.begin(), words.end(), [](const std::string& word) {
    return !word.empty() && word.find('=') == std::string::npos && !is_command_prefix(word);
  });
  if (candidate == words.end()) return;
  const std::string_view command = *candidate;
  // A command must look like a program name: 2 to 24 bytes of letters, digits, ".", "_" and "-",
  // starting with a letter and containing no path, so "./deploy.sh" is not taken.
  const bool shaped = command.find('/') == std::string_view::npos && command.size() >= 2 && command.size() <= 24 &&
                      is_lower_letter(command.front()) &&
                      std::all_of(command.begin(), command.end(), [](char c) {
                        return is_lower_letter(c) || is_digit(c) || c == '.' || c == '_' || c == '-';
                      });
  if (shaped && !trivial_commands().contains(command)) add_entity(entities, "command", std::string(command));
}

// Only lines inside ``` fences or starting with "$ " are read as code; fence lines, blank lines
// and "#" comments are skipped.
void add_code_entities(std::vector<RunbookEntity>& entities, std::string_view body) {
  bool in_fence = false;
  for (const auto line : text_lines(body)) {
    auto text = trim_start_unicode_white_space(line);
    // Any line opening with three backticks toggles the fence, whatever follows on it, so an
    // unclosed fence runs to the end of the body.
    if (text.size() >= 3 && text.starts_with("```")) {
      in_fence = !in_fence;
      continue;
    }
    // Outside a fence a line needs at least the two bytes of "$ ".
    if (text.size() < 2 && !in_fence) continue;
    std::string_view code;
    if (in_fence) {
      // A "$ " prompt inside a fence is dropped so that the command is the first word.
      code = text.starts_with("$ ") ? text.substr(2) : text;
    } else if (text.starts_with("$ ")) {
      code = text.substr(2);
    } else {
      continue;
    }
    if (is_blank(code) || trim_start_unicode_white_space(code).starts_with('#')) continue;
    add_code_line_entities(entities, code);
  }
}

}  // namespace

// Strips the wrapping characters from both ends only, so inner ones such as ":" in "host:port"
// stay; a token made only of them becomes empty.
std::string_view trim_entity_token(std::string_view text) {
  static constexpr std::string_view wrapping = "!\"'()*,:;<>?[]{}`";
  const auto begin = text.find_first_not_of(wrapping);
  if (begin == std::string_view::npos) return {};
  const auto end = text.find_last_not_of(wrapping);
  return text.substr(begin, end - begin + 1);
}

bool is_valid_kube_name(std::string_view text) {
  // The letter rule keeps all-digit words such as "8080" from being taken as names.
  return !text.empty() && text.size() <= 63 &&
         std::all_of(text.begin(), text.end(), [](char c) { return is_lower_letter(c) || is_digit(c) || c == '-' || c == '.'; }) &&
         std::any_of(text.begin(), text.end(), is_lower_letter);
}

// One pass both finds a duplicate of the same kind, which returns before the cap applies, and
// counts that kind's entries. Once 12 of a kind are listed, any later new value of that kind is
// dropped.
void add_entity(std::vector<RunbookEntity>& entities, std::string_view kind, std::string value) {
  std::size_t of_kind = 0;
  for (const auto& entity : entities) {
    if (entity.kind != kind) continue;
    if (entity.value == value) return;
    ++of_kind;
  }
  if (of_kind >= kMaxEntitiesPerKind) return;
  entities.push_back({std::string(kind), std::move(value)});
}

// Errors weigh most; a kind not named here, such as "command", weighs 1.
float entity_weight(std::string_view kind) {
  if (kind == "error") return 3.0F;
  if (kind == "service" || kind == "kube") return 2.5F;
  if (kind == "host") return 2.0F;
  return 1.0F;
}

std::vector<RunbookEntity> extract_entities(std::string_view title, const std::vector<std::string>& tags,
                                            std::string_view body) {
  // Title, space-joined tags and body go on separate lines, so a token never runs across two of
  // them.
  std::string text(title);
  text += '\n';
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (i > 0) text += ' ';
    text += tags[i];
  }
  text += '\n';
  text += body;
  // Word and phrase matching use this lowered text, while add_code_entities reads the original
  // body and lowers it word by word; only the body is scanned for code.
  const auto lowered = unicode_lower(text);

  std::vector<RunbookEntity> entities;
  add_word_entities(entities, lowered);
  for (const auto phrase : kErrorPhrases) {
    if (lowered.find(phrase) != std::string::npos) add_entity(entities, "error", std::string(phrase));
  }
  add_code_entities(entities, body);
  return entities;
}

}  // namespace tessak
