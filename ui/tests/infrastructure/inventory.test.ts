import { describe, expect, it } from "vitest";

import { filterClusters, filterSecrets, filterServers, groupIdFor, groupServers, maskValue, parseTags, portOrDefault, serverSubtitle, tagsText } from "../../src/infrastructure/inventory";
import type { Cluster, Secret, Server } from "../../src/lib/types";
import { fixedGroups } from "../../src/stores/appStore";

const server = (id: string, environment: Server["environment"], extra: Partial<Server> = {}): Server => ({
  id,
  name: id,
  environment,
  host: `${id}.internal`,
  port: 22,
  username: "ops",
  authType: "ssh_key",
  tags: [],
  createdAt: "2026-01-01T00:00:00Z",
  ...extra,
});

describe("tags text", () => {
  it.each([
    ["postgres, database", ["postgres", "database"]],
    [" a ,, b ,", ["a", "b"]],
    ["", []],
    [" , ", []],
    ["single", ["single"]],
  ])("%j → %j", (text, tags) => {
    expect(parseTags(text)).toEqual(tags);
  });

  it("shows tags joined by a comma and a space", () => {
    expect(tagsText(["a", "b"])).toBe("a, b");
    expect(tagsText(undefined)).toBe("");
  });

  it.each([
    ["", 22],
    ["0", 22],
    [" ", 22],
    ["x", 22],
    ["2222", 2222],
  ])("port %j saves %d", (text, port) => {
    expect(portOrDefault(text)).toBe(port);
  });
});

describe("environment groups", () => {
  const servers = [server("p1", "production"), server("o1", "other"), server("d1", "development"), server("p2", "production")];

  it("orders the fixed groups, drops empty ones and puts the rest under Other", () => {
    const sections = groupServers(servers, fixedGroups, true);
    expect(sections.map((section) => [section.name, section.servers.map((entry) => entry.id)])).toEqual([
      ["Production", ["p1", "p2"]],
      ["Development", ["d1"]],
      ["Other", ["o1"]],
    ]);
    expect(groupServers(servers, fixedGroups, false)).toEqual([{ name: "All servers", servers }]);
    expect(groupServers([], fixedGroups, true)).toEqual([]);
  });

  it.each([
    [true, "4 hosts across 2 environments"],
    [false, "4 hosts"],
  ])("subtitle with grouping %s", (grouped, text) => {
    expect(serverSubtitle(servers, fixedGroups, grouped)).toBe(text);
  });

  it("counts one host in one group without plural forms", () => {
    expect(serverSubtitle([server("o", "other")], fixedGroups, true)).toBe("1 hosts across 0 environments");
  });

  it.each([
    ["production", "g-prod"],
    ["staging", "g-stage"],
    ["development", "g-dev"],
    ["other", null],
  ])("environment %s belongs to group %s", (environment, id) => {
    expect(groupIdFor(environment, fixedGroups)).toBe(id);
  });
});

describe("filters", () => {
  const servers = [
    server("web", "production", { host: "Web-01.Example.com", tags: ["Nginx"], notes: "" }),
    server("db", "staging", { host: "10.0.0.5", tags: [], notes: "Primary POSTGRES" }),
  ];

  it.each([
    ["EXAMPLE", ["web"]],
    ["nginx", ["web"]],
    ["postgres", ["db"]],
    ["  DB ", ["db"]],
    ["", ["web", "db"]],
    ["nothing", []],
  ])("servers by %j", (filter, ids) => {
    expect(filterServers(servers, filter).map((entry) => entry.id)).toEqual(ids);
  });

  it("clusters by name, context and tags, secrets by name, tags and category label", () => {
    const clusters = [
      { id: "c1", name: "Prod", context: "EKS-prod", namespace: "default", kubeconfigPath: "", distribution: "eks", autoDiscovered: false, tags: ["aws"], createdAt: "" },
      { id: "c2", name: "Lab", context: "kind", namespace: "default", kubeconfigPath: "", distribution: "k3s", autoDiscovered: false, tags: [], createdAt: "" },
    ] satisfies Cluster[];
    expect(filterClusters(clusters, "eks").map((entry) => entry.id)).toEqual(["c1"]);
    expect(filterClusters(clusters, "AWS").map((entry) => entry.id)).toEqual(["c1"]);
    expect(filterClusters(clusters, "kind").map((entry) => entry.id)).toEqual(["c2"]);

    const secrets = [
      { id: "s1", name: "db-pass", category: "password", value: "kind", tags: [], createdAt: "", updatedAt: "" },
      { id: "s2", name: "gh", category: "api_key", value: "", tags: ["ci"], createdAt: "", updatedAt: "" },
    ] satisfies Secret[];
    expect(filterSecrets(secrets, "API KEY").map((entry) => entry.id)).toEqual(["s2"]);
    expect(filterSecrets(secrets, "ci").map((entry) => entry.id)).toEqual(["s2"]);
    expect(filterSecrets(secrets, "kind").map((entry) => entry.id)).toEqual([]);
  });
});

describe("masking", () => {
  it.each([
    ["", 8],
    ["a", 1],
    ["x".repeat(16), 16],
    ["x".repeat(40), 16],
    ["pässwörd", 8],
    ["🔑🔑", 2],
  ])("%j shows %d dots", (value, dots) => {
    expect(maskValue(value)).toBe("•".repeat(dots));
  });
});
