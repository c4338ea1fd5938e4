// The words of a search that are worth highlighting in its hits.
export function queryTokens(query: string): string[] {
  return query
    .toLowerCase()
    .split(/[^a-z0-9]+/)
    .filter((token) => token.length >= 2 || /^[0-9]+$/.test(token));
}

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

export interface TextPart {
  text: string;
  hit: boolean;
}

export function splitByTokens(text: string, tokens: string[]): TextPart[] {
  if (tokens.length === 0) return [{ text, hit: false }];
  const pattern = new RegExp(`(${tokens.map(escapeRegExp).join("|")})`, "gi");
  const lower = new Set(tokens);
  return text
    .split(pattern)
    .filter((part) => part !== "")
    .map((part) => ({ text: part, hit: lower.has(part.toLowerCase()) }));
}
