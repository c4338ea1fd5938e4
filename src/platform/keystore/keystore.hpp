#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/secret_bytes.hpp"

namespace tessak::keystore {

// Where small secrets that must never sit in a workspace folder are kept: the desktop's
// Secret Service when the session has one, else private files outside the application-data
// folder. TESSAK_KEYSTORE=file or =secret-service forces one of the two.
enum class Backend { SecretService, File };

// One item, named by service and account like a keychain's generic password. An error's
// message is the store's own description.
class Entry {
 public:
  // Fails when no store can be used at all (no home folder for the file store and no
  // Secret Service, or a forced store that is not there).
  static Result<Entry> open(std::string service, std::string account);

  // The item's text; none when no store holds it. A miss in one store tries the other.
  Result<std::optional<SecretBytes>> read() const;
  // Creates or replaces the item.
  Status write(std::string_view secret) const;

  const std::string& service() const { return service_; }
  const std::string& account() const { return account_; }

 private:
  Entry(std::string service, std::string account, std::optional<Backend> forced)
      : service_(std::move(service)), account_(std::move(account)), forced_(forced) {}

  std::string service_;
  std::string account_;
  std::optional<Backend> forced_;
};

}  // namespace tessak::keystore
