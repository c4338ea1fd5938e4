#include "sync/relay_url.hpp"

#include "common/utf8.hpp"

namespace tessak {

Result<std::string> normalize_relay_url(std::string_view text) {
  std::string_view url = trim_unicode_white_space(text);
  // The scheme is checked before the trailing slashes go, so that "https://" alone is a URL
  // without a host rather than one without a scheme.
  if (!url.starts_with("http://") && !url.starts_with("https://"))
    return fail(AppError::other("relay URL must start with http:// or https://"));
  while (url.ends_with('/')) url.remove_suffix(1);
  // Eight, not seven: "https://" alone and "http://" with a single character are both refused.
  if (url.size() <= 8) return fail(AppError::other("relay URL is missing a host"));
  return std::string(url);
}

}  // namespace tessak
