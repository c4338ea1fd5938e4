/*
 * Talks to the desktop Secret Service through libsecret's synchronous calls. connect returns a
 * service proxy after checking for a session bus. Items are found by a table of "service" and
 * "account" attributes under kSchema. The smart pointers release each GLib object, list, table and
 * value. read and write look for a display in the environment to decide whether a prompt may
 * appear.
 */
#include "platform/keystore/secret_service.hpp"

#include <cstdlib>
#include <memory>

#include <libsecret/secret.h>

#include "common/utf8.hpp"

namespace tessak::keystore {
namespace {

// Items carry two string attributes; the entry with a nullptr name ends the attribute list.
const SecretSchema kSchema = {
    "com.tessak.desktop.KeyStoreItem",
    SECRET_SCHEMA_NONE,
    {
        {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
};

bool env_set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Either an X11 or a Wayland display counts; its presence is taken to mean that a desktop prompt
// can be shown.
bool display_present() { return env_set("DISPLAY") || env_set("WAYLAND_DISPLAY"); }

// Takes ownership of `error` and frees it; a null error, or one without a message, yields the
// fallback text.
AppError take_error(GError* error, std::string_view fallback) {
  if (!error) return AppError::io(std::string(fallback));
  std::string text = error->message ? error->message : std::string(fallback);
  g_error_free(error);
  return AppError::io(std::move(text));
}

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using ServicePtr = std::unique_ptr<SecretService, Unref>;
using CollectionPtr = std::unique_ptr<SecretCollection, Unref>;

struct HashTableFree {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableFree>;

struct ValueFree {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueFree>;

struct ListFree {
  // Both the listed items and the list itself are released.
  void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ListFree>;

Attributes attributes_for(const std::string& service, const std::string& account) {
  // The table is created without destroy functions, so unreferencing it frees neither keys nor
  // values.
  Attributes table(g_hash_table_new(g_str_hash, g_str_equal));
  // The table borrows the strings; the caller keeps them alive while it is used.
  g_hash_table_insert(table.get(), const_cast<char*>("service"), const_cast<char*>(service.c_str()));
  g_hash_table_insert(table.get(), const_cast<char*>("account"), const_cast<char*>(account.c_str()));
  return table;
}

Result<ServicePtr> connect() {
  // Without a session bus address GLib would try to launch a bus through X11.
  if (!secret_service_session_present()) return fail(AppError::io("no desktop session bus"));
  GError* error = nullptr;
  // SECRET_SERVICE_OPEN_SESSION asks for the session through which secrets are transferred, so
  // later reads and stores can carry secrets.
  ServicePtr service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
  if (!service) return fail(take_error(error, "Secret Service unavailable"));
  return service;
}

}  // namespace

bool secret_service_session_present() { return env_set("DBUS_SESSION_BUS_ADDRESS"); }

Status secret_service_connect() {
  TRY(connect());
  return {};
}

Result<std::optional<SecretBytes>> secret_service_read(std::string_view service_name, std::string_view account_name) {
  const auto service = TRY(connect());
  // The owned strings are declared before the table that borrows them, so they outlive it.
  const std::string service_text(service_name), account_text(account_name);
  const auto attributes = attributes_for(service_text, account_text);
  int flags = SECRET_SEARCH_LOAD_SECRETS;
  // Unlocking may show a prompt, so it is requested only when a display is present; otherwise
  // locked items stay locked and are skipped below.
  if (display_present()) flags |= SECRET_SEARCH_UNLOCK;
  GError* error = nullptr;
  ItemList items(secret_service_search_sync(service.get(), &kSchema, attributes.get(),
                                            static_cast<SecretSearchFlags>(flags), nullptr, &error));
  if (error) return fail(take_error(error, "Secret Service search failed"));
  for (GList* at = items.get(); at; at = at->next) {
    auto* item = static_cast<SecretItem*>(at->data);
    // The first unlocked item whose secret loaded wins; if there is none, the result is a miss.
    if (secret_item_get_locked(item)) continue;
    ValuePtr value(secret_item_get_secret(item));
    if (!value) continue;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    SecretBytes secret(std::span(reinterpret_cast<const std::uint8_t*>(bytes), length));
    // An item is text: UTF-8 without a NUL, which no text item of the store can hold.
    const std::string_view text(bytes, length);
    // A malformed item ends the search with an error instead of trying the next match.
    if (!is_valid_utf8(text) || text.find('\0') != std::string_view::npos) {
      return fail(AppError::io("key store item is not valid UTF-8 text"));
    }
    return std::optional<SecretBytes>(std::move(secret));
  }
  return std::optional<SecretBytes>{};
}

Result<bool> secret_service_write(std::string_view service_name, std::string_view account_name,
                                  std::string_view secret) {
  const auto service = TRY(connect());
  if (!display_present()) {
    // Storing into a locked or missing default collection would ask the user to unlock or
    // create one; with no display that prompt would wait for ever.
    GError* error = nullptr;
    CollectionPtr collection(secret_collection_for_alias_sync(service.get(), SECRET_COLLECTION_DEFAULT,
                                                              SECRET_COLLECTION_NONE, nullptr, &error));
    if (error) return fail(take_error(error, "Secret Service collection unavailable"));
    // A missing default collection, or a locked one, gives false so the caller can choose another
    // store.
    if (!collection || secret_collection_get_locked(collection.get())) return false;
  }
  const std::string service_text(service_name), account_text(account_name);
  const auto attributes = attributes_for(service_text, account_text);
  ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  // The label is service and account joined by a space, e.g. "mail me" for service "mail" and
  // account "me".
  const std::string label = service_text + " " + account_text;
  GError* error = nullptr;
  // Stores into the default collection; libsecret updates an item whose attributes match instead
  // of adding a second one.
  const gboolean stored = secret_service_store_sync(service.get(), &kSchema, attributes.get(),
                                                    SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr,
                                                    &error);
  if (!stored) return fail(take_error(error, "Secret Service store failed"));
  return true;
}

}  // namespace tessak::keystore
