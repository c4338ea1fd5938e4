/*
 * Builds Server records from SSH host blocks: discover_ssh_servers collects ~/.ssh/config and its
 * includes and reads each file, and read_host_blocks follows the current Host block line by line,
 * handing each finished block to ServerCollector. The collector keeps only the first block of each
 * alias across all files and fills missing values with defaults. Without a home folder, nothing is
 * read.
 */
#include "infrastructure/discovery/ssh_discover.hpp"

#include <charconv>
#include <cstdint>
#include <optional>
#include <set>

#include "common/unicode_text.hpp"
#include "infrastructure/discovery/config_file.hpp"
#include "infrastructure/discovery/ssh_config.hpp"

namespace tessak {
namespace {

// Settings gathered for one Host alias; the ones left unset get defaults in to_server.
struct SshHostBlock {
  std::string alias;
  std::optional<std::string> host_name;
  std::optional<std::string> user;
  std::optional<std::uint16_t> port;
  std::optional<std::string> identity_file;
};

// Decimal with an optional leading "+"; anything else, or a value above 65535, is no port.
std::optional<std::uint16_t> parse_port(std::string_view text) {
  // from_chars does not accept a leading '+', so it is removed first: "+22" gives 22, while "22x"
  // and "70000" give nothing.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint16_t port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return port;
}

class ServerCollector {
 public:
  ServerCollector(const DiscoveryEnvironment& environment, const std::string& created_at)
      : environment_(environment), created_at_(created_at) {}

  // Takes and clears the block; a later block with an alias already seen is dropped whole, not
  // merged.
  void finish(std::optional<SshHostBlock>& block) {
    if (!block) return;
    if (seen_.insert(block->alias).second) servers_.push_back(to_server(*block));
    block.reset();
  }

  // Moves the list out, so it is meant to be called once, after every file is read.
  std::vector<Server> take() { return std::move(servers_); }

 private:
  Server to_server(const SshHostBlock& block) const {
    Server server;
    server.id = "disc-" + block.alias;
    server.name = block.alias;
    server.environment = "other";
    server.host = block.host_name.value_or(block.alias);
    server.port = block.port.value_or(22);
    // The block's User comes first, then USER from the environment, then empty.
    server.username = block.user ? *block.user : environment_.user.value_or("");
    server.auth_type = "ssh_key";
    // Stored as written, so a leading "~/" is not expanded here.
    server.key_path = block.identity_file;
    server.description = "Imported from ~/.ssh/config";
    server.tags = {"ssh-config"};
    server.created_at = created_at_;
    return server;
  }

  // Held by reference, so the environment and created_at passed in must outlive the collector, as
  // they do within discover_ssh_servers.
  const DiscoveryEnvironment& environment_;
  const std::string& created_at_;
  std::set<std::string> seen_;
  std::vector<Server> servers_;
};

void read_host_blocks(std::string_view text, ServerCollector& collector) {
  std::optional<SshHostBlock> block;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    const std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);

    const auto parsed = split_ssh_config_line(line);
    if (!parsed) continue;
    const std::string_view keyword = parsed->keyword;
    const std::string_view value = parsed->value;

    if (equals_ascii_lowercase(keyword, "host")) {
      collector.finish(block);
      for (const std::string_view word : split_unicode_white_space(value)) {
        if (word.find_first_of("*?") == std::string_view::npos) {
          // Only the first word without '*' or '?' names the block: "Host *.lan web db" gives web,
          // and a Host made only of patterns opens no block, so its settings are ignored.
          block = SshHostBlock{.alias = std::string(word)};
          break;
        }
      }
    } else if (equals_ascii_lowercase(keyword, "match")) {
      // Match ends the current block and opens none, so the settings under it are skipped until
      // the next Host.
      collector.finish(block);
    } else if (!block) {
      // Settings before any Host, or after a pattern-only Host or a Match, belong to no block.
      continue;
    } else if (equals_ascii_lowercase(keyword, "hostname")) {
      block->host_name = std::string(value);
    } else if (equals_ascii_lowercase(keyword, "user")) {
      block->user = std::string(value);
    } else if (equals_ascii_lowercase(keyword, "port")) {
      // The last Port line wins, and one that fails to parse clears an earlier port, so the server
      // falls back to 22.
      block->port = parse_port(value);
    } else if (equals_ascii_lowercase(keyword, "identityfile")) {
      // Unlike Port, the first IdentityFile of a block is kept.
      if (!block->identity_file) block->identity_file = std::string(value);
    }
  }
  // Flushes the file's last block, so a block never continues into the next file.
  collector.finish(block);
}

}  // namespace

std::vector<Server> discover_ssh_servers(const DiscoveryEnvironment& environment, const std::string& created_at) {
  if (!environment.home) return {};
  std::vector<std::filesystem::path> files;
  collect_ssh_config_files(*environment.home / ".ssh" / "config", files, 0, environment.home);

  ServerCollector collector(environment, created_at);
  for (const auto& file : files) {
    // Each file is read a second time here; one that fails now is skipped while the rest still
    // count.
    const auto text = read_config_text(file);
    if (text) read_host_blocks(*text, collector);
  }
  return collector.take();
}

}  // namespace tessak
