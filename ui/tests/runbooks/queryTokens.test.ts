import { describe, expect, it } from "vitest";

import { queryTokens, splitByTokens } from "../../src/runbooks/queryTokens";

describe("query tokens", () => {
  it.each([
    ["502 nginx a", ["502", "nginx"]],
    ["Pod-CrashLoop (k8s) 7", ["pod", "crashloop", "k8s", "7"]],
    ["  ", []],
    ["a.b c++ Ünïcode", ["code"]],
  ])("%j", (query, tokens) => {
    expect(queryTokens(query)).toEqual(tokens);
  });

  it.each([
    ["NGINX answered 502", ["502", "nginx"], [["NGINX", true], [" answered ", false], ["502", true]]],
    ["cost $5 (c++)", ["c++", "$5"], [["cost ", false], ["$5", true], [" (", false], ["c++", true], [")", false]]],
    ["plain", [], [["plain", false]]],
  ])("highlights %j", (text, tokens, parts) => {
    expect(splitByTokens(text, tokens).map((part) => [part.text, part.hit])).toEqual(parts);
  });
});
