#pragma once

#include <optional>
#include <string_view>

#include "ai/redaction/secret_kind.hpp"

namespace tessak {

// The credential form a single token has (an AWS access key id, a JSON Web Token, a GitHub,
// Slack, Anthropic, OpenAI or Google key; a Stripe, GitLab, Hugging Face, SendGrid, HashiCorp
// Vault, Shopify, PyPI, DigitalOcean, npm or Sentry secret, an age secret key, a Google OAuth
// access token, a Telegram bot token or a Discord or Telegram address that holds one, which
// have no kind of their own and count as "assignment"), judged by its published prefix and length
// after quotes, brackets, commas, semicolons and backquotes around it are set aside; none for
// anything else. Never "private_key".
std::optional<SecretKind> classify_token(std::string_view token);

}  // namespace tessak
