/*
 * Keeps the page's settings as one compact JSON text in row 1 of `app_settings`, sorting keys on
 * both save and load.
 */
#include "infrastructure/settings/settings_store.hpp"

#include "common/json/parse.hpp"

namespace tessak {

Result<json::Json> get_settings(sqlite::Connection& db) {
  std::optional<std::string> stored;
  {
    auto statement = TRY(db.prepare("SELECT json FROM app_settings WHERE id = 1"));
    // The statement sits in its own block so it is finished before the stored text is parsed.
    if (TRY(statement.step())) stored = TRY(statement.get<std::string>(0));
  }
  if (!stored) return json::Json(nullptr);
  const auto parsed = json::parse(*stored);
  // Stored text that no longer parses is an error carrying the parser's message, not a null.
  if (!parsed) return fail(AppError::other(parsed.error().text()));
  return json::with_sorted_keys(json::to_ordered_json(*parsed));
}

Status save_settings(sqlite::Connection& db, const json::Value& settings) {
  const std::string text = json::to_compact(json::with_sorted_keys(json::to_ordered_json(settings)));
  // The upsert on the fixed id 1 keeps at most one settings row.
  TRY(db.execute("INSERT INTO app_settings (id, json) VALUES (1, ?1) ON CONFLICT(id) DO UPDATE SET json = ?1", text));
  return {};
}

}  // namespace tessak
