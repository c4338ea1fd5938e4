// The list logic of the inventory views: tags as one text, environment groups, filters, masking.
import { secretCategoryLabels } from "../lib/labels";
import type { Cluster, Secret, Server, ServerGroup } from "../lib/types";

export function parseTags(text: string): string[] {
  return text
    .split(",")
    .map((part) => part.trim())
    .filter((part) => part !== "");
}

export const tagsText = (tags: string[] | null | undefined) => (tags ?? []).join(", ");

// A cleared or zero port connects on the standard one.
export function portOrDefault(text: string): number {
  const value = Number(text.trim());
  return text.trim() === "" || !Number.isFinite(value) || value === 0 ? 22 : value;
}

export interface ServerSection {
  name: string;
  servers: Server[];
}

// The fixed groups in their order, empty ones dropped, then "Other" for the rest.
export function groupServers(servers: Server[], groups: ServerGroup[], byEnvironment: boolean): ServerSection[] {
  if (!byEnvironment) return servers.length > 0 ? [{ name: "All servers", servers }] : [];
  const sections: ServerSection[] = [];
  for (const group of groups) {
    const members = servers.filter((server) => server.environment === group.environment);
    if (members.length > 0) sections.push({ name: group.name, servers: members });
  }
  const known = new Set(groups.map((group) => group.environment));
  const rest = servers.filter((server) => !known.has(server.environment));
  if (rest.length > 0) sections.push({ name: "Other", servers: rest });
  return sections;
}

export function serverSubtitle(servers: Server[], groups: ServerGroup[], byEnvironment: boolean): string {
  if (!byEnvironment) return `${servers.length} hosts`;
  const used = groups.filter((group) => servers.some((server) => server.environment === group.environment)).length;
  return `${servers.length} hosts across ${used} environments`;
}

export const groupIdFor = (environment: string, groups: ServerGroup[]) =>
  groups.find((group) => group.environment === environment)?.id ?? null;

const needle = (filter: string) => filter.trim().toLowerCase();
const has = (value: string | null | undefined, text: string) => (value ?? "").toLowerCase().includes(text);

export function filterServers(servers: Server[], filter: string): Server[] {
  const text = needle(filter);
  if (!text) return servers;
  return servers.filter(
    (server) => has(server.name, text) || has(server.host, text) || (server.tags ?? []).some((tag) => has(tag, text)) || has(server.notes, text),
  );
}

export function filterClusters(clusters: Cluster[], filter: string): Cluster[] {
  const text = needle(filter);
  if (!text) return clusters;
  return clusters.filter(
    (cluster) => has(cluster.name, text) || has(cluster.context, text) || (cluster.tags ?? []).some((tag) => has(tag, text)),
  );
}

export function filterSecrets(secrets: Secret[], filter: string): Secret[] {
  const text = needle(filter);
  if (!text) return secrets;
  return secrets.filter(
    (secret) =>
      has(secret.name, text) ||
      (secret.tags ?? []).some((tag) => has(tag, text)) ||
      has(secretCategoryLabels[secret.category] ?? secret.category, text),
  );
}

// One dot per character, at most 16, so the length of a long value is not given away; an
// empty value still shows something to reveal.
export function maskValue(value: string): string {
  const length = [...value].length;
  return "•".repeat(length === 0 ? 8 : Math.min(length, 16));
}

export const emptyFilterText = (kind: "servers" | "clusters" | "secrets", filter: string) => `No ${kind} match “${filter}”.`;
