/*
 * Resolves the API key for a chat call: the vault reader reads the stored secret under both locks,
 * and resolve_api_key applies each provider kind's rule to whatever that reader returns.
 */
#include "ai/api_key.hpp"

#include <fmt/format.h>

#include "ai/provider_endpoints.hpp"
#include "common/utf8.hpp"
#include "infrastructure/secrets_vault.hpp"

namespace tessak {

Result<SecretText> read_stored_api_key(Guarded<sqlite::Connection>& db, SharedGuarded<VaultKey>& vault_key,
                                       std::string_view secret_id) {
  const auto db_access = db.lock();
  const auto key_access = vault_key.read();
  auto stored = TRY(read_secret_value(*db_access, *key_access, secret_id));
  // A missing secret becomes the empty key, so callers can tell an absent secret only by its
  // emptiness.
  return stored ? std::move(*stored) : SecretText();
}

Result<SecretText> resolve_api_key(const ProviderConfig& provider, std::string_view secret_id,
                                   const StoredKeyReader& read_stored) {
  if (provider.kind == kOpenAiCompatibleKind && is_blank(secret_id)) return SecretText();
  auto key = TRY(read_stored(secret_id));
  // Only the NVIDIA and Anthropic kinds reject an empty key, so an openai_compatible profile with
  // a non-blank secret id that holds nothing still gets the empty key.
  if (provider.kind == kNvidiaNimKind && key.empty()) {
    return fail(AppError::other("no NVIDIA API key configured for this model profile"));
  }
  if (provider.kind == kAnthropicKind) {
    if (key.empty()) return fail(AppError::other("no API key configured for the AI provider"));
    if (!key.view().starts_with(kAnthropicKeyPrefix)) {
      return fail(AppError::other(fmt::format(
          "this API key is not an Anthropic key (those start with \"{}-\"). For DeepSeek / OpenAI / Ollama, set the "
          "provider to \"OpenAI-compatible\" in Settings → Auto-documentation.",
          kAnthropicKeyPrefix)));
    }
  }
  return key;
}

StoredKeyReader vault_stored_key_reader(Guarded<sqlite::Connection>& db, SharedGuarded<VaultKey>& vault_key) {
  // The reader keeps references to db and vault_key, so it must not be called after either of them
  // is destroyed.
  return [&db, &vault_key](std::string_view secret_id) { return read_stored_api_key(db, vault_key, secret_id); };
}

}  // namespace tessak
