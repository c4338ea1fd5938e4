/*
 * Picks a store for each Entry. TESSAK_KEYSTORE may force the file store or the Secret Service;
 * otherwise both are used, Secret Service first. open checks that the chosen store can be reached,
 * and read and write dispatch on the forced backend kept in the Entry.
 */
#include "platform/keystore/keystore.hpp"

#include <cstdlib>

#include "platform/keystore/file_store.hpp"
#include "platform/keystore/secret_service.hpp"

namespace tessak::keystore {
namespace {

Result<std::optional<Backend>> forced_backend() {
  const char* value = std::getenv("TESSAK_KEYSTORE");
  // Unset and empty both mean no forcing; any value other than the two names is an error.
  if (!value || !*value) return std::optional<Backend>{};
  const std::string_view name(value);
  if (name == "file") return std::optional<Backend>(Backend::File);
  if (name == "secret-service") return std::optional<Backend>(Backend::SecretService);
  return fail(
      AppError::other("TESSAK_KEYSTORE must be \"file\" or \"secret-service\", not \"" + std::string(name) + "\""));
}

}  // namespace

Result<Entry> Entry::open(std::string service, std::string account) {
  const auto forced = forced_backend();
  if (!forced) return std::unexpected(forced.error());
  // An empty forced backend compares unequal to File, so this branch covers both forced File and
  // automatic mode.
  if (*forced == Backend::File || !*forced) {
    const auto root = file_store_root();
    if (*forced == Backend::File && !root) return std::unexpected(root.error());
    // In automatic mode a missing home folder is fatal only when there is no Secret Service
    // session to fall back on.
    if (!root && !secret_service_session_present()) return std::unexpected(root.error());
  } else {
    // A forced Secret Service is connected here so that open fails early; every later read or
    // write connects again.
    if (auto connected = secret_service_connect(); !connected) return std::unexpected(connected.error());
  }
  return Entry(std::move(service), std::move(account), *forced);
}

Result<std::optional<SecretBytes>> Entry::read() const {
  if (forced_ == Backend::File) return file_store_read(service_, account_);
  if (forced_ == Backend::SecretService) return secret_service_read(service_, account_);

  // Only an error from the Secret Service is remembered; a miss there just moves on to the file
  // store.
  std::optional<AppError> service_error;
  if (secret_service_session_present()) {
    auto found = secret_service_read(service_, account_);
    if (found && *found) return found;
    if (!found) service_error = found.error();
  }
  auto from_file = file_store_read(service_, account_);
  if (from_file && *from_file) return from_file;
  // A store that failed may still hold the item: that is not the same as a miss.
  if (service_error) return fail(std::move(*service_error));
  return from_file;
}

Status Entry::write(std::string_view secret) const {
  if (forced_ == Backend::File) return file_store_write(service_, account_, secret);
  if (forced_ == Backend::SecretService) {
    auto stored = secret_service_write(service_, account_, secret);
    if (!stored) return std::unexpected(stored.error());
    if (!*stored) return fail(AppError::io("the default Secret Service collection is locked"));
    return {};
  }
  // A Secret Service error, or a locked collection it declines with false, falls back to the file
  // store.
  if (secret_service_session_present()) {
    auto stored = secret_service_write(service_, account_, secret);
    if (stored && *stored) return {};
  }
  return file_store_write(service_, account_, secret);
}

}  // namespace tessak::keystore
