/*
 * Parses an absolute URL into a Url and writes it back out. parse_url strips surrounding control
 * characters and spaces, drops tabs and line breaks, and reads and lower-cases the scheme. It then
 * peels off the authority, path, query and fragment in that order, handing the authority to
 * parse_host_port and percent-encoding each other part with the character set its Part selects.
 * Schemes with a default port, plus "file", are special: they take backslashes as slashes, always
 * have an authority and get lower-cased hosts. Url::to_string joins the stored parts again with
 * their separators.
 */
#include "common/url.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include <fmt/format.h>

namespace tessak {
namespace {

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool is_special(std::string_view scheme) { return default_port(scheme) || scheme == "file"; }

bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

enum class Part { Opaque, Path, Query, SpecialQuery, Fragment };

bool needs_encoding(unsigned char c, Part part) {
  // Opaque text, such as the body of "mailto:x", keeps spaces, quotes and angle brackets; every
  // other part also encodes space, '"', '<' and '>' before adding its own characters below.
  if (part == Part::Opaque) return c < 0x20 || c == 0x7f || c >= 0x80;
  if (c < 0x20 || c == 0x20 || c == 0x7f || c >= 0x80 || c == '"' || c == '<' || c == '>') return true;
  switch (part) {
    case Part::Opaque: return false;
    case Part::Path: return c == '`' || c == '{' || c == '}';
    case Part::Query: return c == '#';
    case Part::SpecialQuery: return c == '#' || c == '\'';
    case Part::Fragment: return c == '`';
  }
  return false;
}

std::string percent_encode(std::string_view text, Part part) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (needs_encoding(c, part)) {
      // Each byte is written separately, so the two-byte "é" becomes "%C3%A9".
      out += fmt::format("%{:02X}", c);
    } else {
      out += ch;
    }
  }
  return out;
}

// "/a/./b/../c" → "/a/c"; the result always starts with "/" and keeps a final "/".
std::string resolve_dot_segments(std::string_view path) {
  std::vector<std::string_view> segments;
  // Reading starts after the first character, which callers pass as '/'. A '.' or '..' that is the
  // last segment leaves an empty segment, so the result keeps a final '/': "/a/.." gives "/", and
  // "/a/b/" keeps its empty last segment.
  std::size_t start = 1;
  while (start <= path.size()) {
    const auto end = std::min(path.find('/', start), path.size());
    const auto segment = path.substr(start, end - start);
    const bool last = end == path.size();
    if (segment == "..") {
      // A '..' at the root has nothing to pop and is dropped, so the path never climbs above '/'.
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else if (segment == ".") {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto segment : segments) {
    out += '/';
    out += segment;
  }
  return out.empty() ? "/" : out;
}

bool valid_host_char(unsigned char c) {
  if (c <= 0x20 || c >= 0x7f) return false;
  return std::string_view(" #%/:<>?@[\\]^|").find(static_cast<char>(c)) == std::string_view::npos;
}

// Host and port of an authority; false when either is malformed. Hosts of http(s) and the
// other special schemes are names that ignore case; other schemes keep theirs as written.
bool parse_host_port(std::string_view text, bool host_required, Url& url) {
  std::string_view host = text;
  std::string_view port;
  if (text.starts_with('[')) {
    const auto close = text.find(']');
    if (close == std::string_view::npos) return false;
    // The bracketed text must be an IPv6 address and is stored in inet_ntop's form, so "[0:0::1]"
    // becomes "[::1]". Anything after ']' must be a port.
    const std::string address(text.substr(1, close - 1));
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) != 1) return false;
    char canonical[INET6_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET6, &v6, canonical, sizeof canonical);
    url.host = "[" + std::string(canonical) + "]";
    const auto rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
    }
  } else {
    const auto colon = text.find(':');
    if (colon != std::string_view::npos) {
      host = text.substr(0, colon);
      port = text.substr(colon + 1);
    }
    // Host characters are checked as written, with no percent-decoding; '%' itself is refused.
    if (!std::ranges::all_of(host, [](unsigned char c) { return valid_host_char(c); })) return false;
    if (host_required && host.empty()) return false;
    url.host = is_special(url.scheme) ? lower_ascii(host) : std::string(host);
  }
  if (!port.empty()) {
    // Allowing at most five digits keeps stoul far from overflow, and the range test then rejects
    // values such as 70000.
    if (port.size() > 5 || !std::ranges::all_of(port, [](unsigned char c) { return std::isdigit(c); })) return false;
    const unsigned long number = std::stoul(std::string(port));
    if (number > 65535) return false;
    if (default_port(url.scheme) != number) url.port = static_cast<std::uint16_t>(number);
  }
  return true;
}

}  // namespace

std::optional<Url> parse_url(std::string_view input) {
  while (!input.empty() && is_c0_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_or_space(input.back())) input.remove_suffix(1);
  // Tab, line feed and carriage return are removed anywhere in the text, not just at its ends.
  std::string text;
  for (const char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') text += c;
  }

  const auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
  for (std::size_t i = 1; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  Url url;
  url.scheme = lower_ascii(std::string_view(text).substr(0, colon));
  const bool special = is_special(url.scheme);
  std::string rest = text.substr(colon + 1);
  // The replacement covers everything after the scheme, the query and fragment included.
  if (special) std::ranges::replace(rest, '\\', '/');

  std::string_view remaining(rest);
  const bool has_authority = special || remaining.starts_with("//");
  if (has_authority) {
    if (url.scheme == "file") {
      if (remaining.starts_with("//")) remaining.remove_prefix(2);
    } else if (special) {
      // Browsers read "http:/x" and "http:///x" as "http://x".
      while (remaining.starts_with('/')) remaining.remove_prefix(1);
    } else {
      remaining.remove_prefix(2);
    }
    const auto end = std::min(remaining.find_first_of("/?#"), remaining.size());
    std::string_view authority = remaining.substr(0, end);
    remaining.remove_prefix(end);
    // The last '@' separates the user info, so "a@b@host" keeps "a@b" as user info.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
      url.userinfo = percent_encode(authority.substr(0, at), Part::Path);
      authority.remove_prefix(at + 1);
    }
    if (url.scheme == "file" && authority.empty()) {
      url.host = std::string();
    } else if (!parse_host_port(authority, special && url.scheme != "file", url)) {
      return std::nullopt;
    }
  }

  const auto path_end = std::min(remaining.find_first_of("?#"), remaining.size());
  std::string_view path = remaining.substr(0, path_end);
  remaining.remove_prefix(path_end);
  // A path after an authority always starts with '/', because the authority ends at the first '/',
  // '?' or '#'. A path without a host that starts with '/' is resolved the same way.
  if (url.host || path.starts_with('/')) {
    url.path = path.empty() ? (special ? "/" : "") : resolve_dot_segments(percent_encode(path, Part::Path));
  } else {
    url.path = percent_encode(path, Part::Opaque);  // such as "mailto:x"
  }
  if (remaining.starts_with('?')) {
    const auto end = std::min(remaining.find('#'), remaining.size());
    url.query = percent_encode(remaining.substr(1, end - 1), special ? Part::SpecialQuery : Part::Query);
    remaining.remove_prefix(end);
  }
  if (remaining.starts_with('#')) url.fragment = percent_encode(remaining.substr(1), Part::Fragment);
  return url;
}

std::string Url::to_string() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    // The "//" is written whenever a host is set, even an empty one, and the user info only when
    // there is some.
    if (!userinfo.empty()) out += userinfo + "@";
    out += *host;
    if (port) out += fmt::format(":{}", *port);
  }
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

}  // namespace tessak
