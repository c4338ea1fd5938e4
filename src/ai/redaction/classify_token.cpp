#include "ai/redaction/classify_token.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "ai/provider_endpoints.hpp"

namespace tessak {
namespace {

// Quotes, brackets, commas, semicolons and backquotes: what a token may be wrapped in.
constexpr std::array<bool, 256> kTokenWrapping = [] {
  std::array<bool, 256> wrapping{};
  for (const char c : std::string_view("\"'(),;[]`{}")) wrapping[static_cast<unsigned char>(c)] = true;
  return wrapping;
}();

bool is_token_wrapping(char c) { return kTokenWrapping[static_cast<unsigned char>(c)]; }

std::string_view strip_wrapping(std::string_view token) {
  while (!token.empty() && is_token_wrapping(token.front())) token.remove_prefix(1);
  while (!token.empty() && is_token_wrapping(token.back())) token.remove_suffix(1);
  return token;
}

bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return text.starts_with(p); });
}

bool is_upper_or_digit(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool is_base64url_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Long-term ("AKIA") and temporary ("ASIA") access key ids: four letters and sixteen capitals
// or digits.
bool is_aws_access_key(std::string_view t) {
  return t.size() == 20 && starts_with_any(t, {"AKIA", "ASIA"}) &&
         std::all_of(t.begin() + 4, t.end(), [](char c) { return is_upper_or_digit(c); });
}

// Every JSON Web Token starts with a base64url-encoded object whose first member name is
// quoted: `{"` encodes as "eyJ". Three non-empty parts joined by dots; the look stops at the
// first byte that cannot belong, as the other forms' looks do.
bool is_jwt(std::string_view t) {
  if (!t.starts_with("eyJ")) return false;
  int dots = 0;
  std::size_t part_size = 0;
  for (const char c : t) {
    if (c == '.') {
      if (part_size == 0 || ++dots > 2) return false;
      part_size = 0;
    } else if (!is_base64url_char(c)) {
      return false;
    } else {
      ++part_size;
    }
  }
  return dots == 2 && part_size > 0;
}

bool is_github_token(std::string_view t) {
  return starts_with_any(t, {"ghp_", "gho_", "ghu_", "ghs_", "ghr_"}) ||
         (t.size() > 10 && t.starts_with("github_pat_"));
}

// The same vendor prefix as the key-form check of Anthropic profiles, followed by a hyphen.
bool is_anthropic_key(std::string_view t) {
  return t.starts_with(kAnthropicKeyPrefix) && t.size() > kAnthropicKeyPrefix.size() &&
         t[kAnthropicKeyPrefix.size()] == '-';
}

bool is_slack_token(std::string_view t) { return starts_with_any(t, {"xoxb-", "xoxp-", "xapp-", "xoxe-"}); }

// An incoming-webhook address carries its secret in the path: the whole address is the secret.
bool is_slack_webhook(std::string_view t) {
  constexpr std::string_view kHooks = "https://hooks.slack.com/";
  return t.size() > kHooks.size() && t.starts_with(kHooks);
}

// Chat services whose webhook or bot address carries its secret in the path: Discord's
// webhooks and Telegram's bot API ("…/bot<id>:<secret>/sendMessage"). The whole address is the
// secret, as a Slack webhook's is.
bool is_chat_secret_url(std::string_view t) {
  if (t.starts_with("https://")) t.remove_prefix(8);
  else if (t.starts_with("http://")) t.remove_prefix(7);
  constexpr std::array<std::string_view, 5> kAddresses = {
      "discord.com/api/webhooks/", "discordapp.com/api/webhooks/", "ptb.discord.com/api/webhooks/",
      "canary.discord.com/api/webhooks/", "api.telegram.org/bot"};
  return std::any_of(kAddresses.begin(), kAddresses.end(),
                     [&](std::string_view a) { return t.size() > a.size() + 8 && t.starts_with(a); });
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A Telegram bot token on its own: the bot's number, ":" and some 35 characters of base64url.
bool is_telegram_bot_token(std::string_view t) {
  const std::size_t colon = t.substr(0, 13).find(':');
  if (colon == std::string_view::npos || colon < 6 || t.size() - colon - 1 < 30) return false;
  return std::all_of(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(colon), is_digit) &&
         std::all_of(t.begin() + static_cast<std::ptrdiff_t>(colon) + 1, t.end(),
                     [](char c) { return is_base64url_char(c); });
}

// Stripe's live secret and restricted keys and GitLab's personal access tokens: no kind of
// their own, so they count as secret values.
bool is_other_vendor_secret(std::string_view t) {
  return t.size() >= 20 && starts_with_any(t, {"sk_live_", "rk_live_", "glpat-"});
}

bool is_alphanumeric(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// A published prefix followed by at least `min_body` characters of the vendor's alphabet.
bool has_prefix_and_body(std::string_view t, std::string_view prefix, std::size_t min_body, bool (*in_body)(char)) {
  return t.size() >= prefix.size() + min_body && t.starts_with(prefix) &&
         std::all_of(t.begin() + static_cast<std::ptrdiff_t>(prefix.size()), t.end(), in_body);
}

bool is_base64url_or_dot(char c) { return is_base64url_char(c) || c == '.'; }

// SendGrid: "SG.", an id, ".", the secret.
bool is_sendgrid_key(std::string_view t) {
  if (!has_prefix_and_body(t, "SG.", 30, is_base64url_or_dot)) return false;
  const std::size_t dot = t.find('.', 3);
  return dot != std::string_view::npos && dot > 3 && dot + 1 < t.size() &&
         t.find('.', dot + 1) == std::string_view::npos;
}

// Tokens of Hugging Face, HashiCorp Vault, Shopify, PyPI, DigitalOcean and Google's OAuth
// access tokens, each by its published prefix and the length such tokens have. No kind of
// their own either: they count as secret values.
bool is_hugging_face_token(std::string_view t) { return has_prefix_and_body(t, "hf_", 30, is_alphanumeric); }
bool is_vault_token(std::string_view t) { return has_prefix_and_body(t, "hvs.", 24, is_base64url_char); }
bool is_shopify_token(std::string_view t) { return has_prefix_and_body(t, "shpat_", 32, is_alphanumeric); }
bool is_pypi_token(std::string_view t) { return has_prefix_and_body(t, "pypi-", 40, is_base64url_char); }
bool is_digitalocean_token(std::string_view t) { return has_prefix_and_body(t, "dop_v1_", 32, is_alphanumeric); }
bool is_google_oauth_token(std::string_view t) { return has_prefix_and_body(t, "ya29.", 30, is_base64url_or_dot); }

// npm's access tokens, Sentry's organisation and user tokens, and age's secret keys (Bech32 in
// capitals after "AGE-SECRET-KEY-1").
bool is_npm_token(std::string_view t) { return has_prefix_and_body(t, "npm_", 36, is_alphanumeric); }
bool is_base64_or_url_char(char c) { return is_base64url_char(c) || c == '+' || c == '/'; }
// The organisation token's body: base64 of its claims, then "_" and the secret. Its "=" is the
// claims' padding, so it stands only before another "=", the "_" or the end: the look stops at
// the first that does not, as in "x=sntrys_…=sntrys_…".
bool is_sentry_org_body(std::string_view body) {
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '=' ? i + 1 < body.size() && body[i + 1] != '=' && body[i + 1] != '_' : !is_base64_or_url_char(c))
      return false;
  }
  return true;
}
bool is_sentry_token(std::string_view t) {
  return (t.size() >= 7 + 32 && t.starts_with("sntrys_") && is_sentry_org_body(t.substr(7))) ||
         has_prefix_and_body(t, "sntryu_", 32, is_alphanumeric);
}
bool is_bech32_capital(char c) {
  return (is_digit(c) && c != '1') || (c >= 'A' && c <= 'Z' && c != 'B' && c != 'I' && c != 'O');
}
bool is_age_secret_key(std::string_view t) { return has_prefix_and_body(t, "AGE-SECRET-KEY-1", 50, is_bech32_capital); }

}  // namespace

std::optional<SecretKind> classify_token(std::string_view token) {
  // Setting the wrapping aside only shortens a token.
  if (token.size() < 8) return std::nullopt;
  const std::string_view t = strip_wrapping(token);
  if (t.size() < 8) return std::nullopt;
  // Every form starts with a letter of its own, so the first byte picks the few forms to try
  // (in the order of precedence of their kinds): most words of a transcript start with none
  // of these letters and are settled here.
  static_assert(kAnthropicKeyPrefix.front() == 's');
  switch (t.front()) {
    case 'A':
      if (is_aws_access_key(t)) return SecretKind::AwsAccessKey;
      if (t.starts_with("AIza") && t.size() >= 30) return SecretKind::GoogleApiKey;
      if (is_age_secret_key(t)) return SecretKind::Assignment;
      break;
    case 'e':
      if (is_jwt(t)) return SecretKind::Jwt;
      break;
    case 'g':
      if (is_github_token(t)) return SecretKind::GithubToken;
      if (is_other_vendor_secret(t)) return SecretKind::Assignment;
      break;
    case 'x':
      if (is_slack_token(t)) return SecretKind::SlackToken;
      break;
    case 'h':
      if (is_slack_webhook(t)) return SecretKind::SlackToken;
      if (is_hugging_face_token(t) || is_vault_token(t) || is_chat_secret_url(t)) return SecretKind::Assignment;
      break;
    case 's':
      if (is_anthropic_key(t)) return SecretKind::AnthropicKey;
      // Not the names of security-key algorithms ("sk-ssh-ed25519@openssh.com").
      if (t.starts_with("sk-") && t.size() >= 20 && std::all_of(t.begin(), t.end(), is_base64url_char))
        return SecretKind::OpenaiKey;
      if (is_other_vendor_secret(t) || is_shopify_token(t) || is_sentry_token(t)) return SecretKind::Assignment;
      break;
    case 'r':
      if (is_other_vendor_secret(t)) return SecretKind::Assignment;
      break;
    case 'S':
      if (is_sendgrid_key(t)) return SecretKind::Assignment;
      break;
    case 'p':
      if (is_pypi_token(t)) return SecretKind::Assignment;
      break;
    case 'd':
      if (is_digitalocean_token(t) || is_chat_secret_url(t)) return SecretKind::Assignment;
      break;
    case 'a':
      if (is_chat_secret_url(t)) return SecretKind::Assignment;
      break;
    case 'n':
      if (is_npm_token(t)) return SecretKind::Assignment;
      break;
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
      if (t.size() >= 37 && is_telegram_bot_token(t)) return SecretKind::Assignment;
      break;
    case 'y':
      if (is_google_oauth_token(t)) return SecretKind::Assignment;
      break;
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace tessak
