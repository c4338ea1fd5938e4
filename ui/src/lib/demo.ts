// The demo workspace: a believable incident (servers, a cluster, a secret and two linked
// runbooks), loaded and removed through the same store actions as real data. Every record id
// begins with "demo-" and every runbook title with "[Demo]", which is how removal finds them.
import type { ApiBridge } from "./api";
import type { AppSettings } from "./settings";
import type { Cluster, NoteNode, Secret, Server } from "./types";

export const demoIdPrefix = "demo-";
export const demoTitlePrefix = "[Demo]";

const hoursAgo = (hours: number) => new Date(Date.now() - hours * 3_600_000).toISOString();

export function demoRecords(): { secret: Secret; servers: Server[]; cluster: Cluster } {
  const created = hoursAgo(72);
  const secretId = `${demoIdPrefix}sec-redis`;
  return {
    secret: {
      id: secretId,
      name: "prod-db-01 Redis password",
      category: "password",
      value: "sample-pw-placeholders",
      notes: "Sample secret from the demo workspace — safe to delete.",
      tags: ["redis", "prod"],
      createdAt: created,
      updatedAt: created,
    },
    servers: [
      {
        id: `${demoIdPrefix}srv-prod-db-01`,
        name: "prod-db-01",
        environment: "production",
        host: "10.20.1.15",
        port: 22,
        username: "ops",
        authType: "ssh_key",
        keyPath: "~/.ssh/id_ed25519",
        credentialSecretId: null,
        description: "Primary Redis + PostgreSQL host",
        notes: "",
        tags: ["redis", "postgres", "prod"],
        links: [],
        linkedSecretIds: [secretId],
        groupId: null,
        lastUsedAt: hoursAgo(2),
        createdAt: created,
      },
      {
        id: `${demoIdPrefix}srv-prod-bastion`,
        name: "prod-bastion",
        environment: "production",
        host: "203.0.113.10",
        port: 22,
        username: "ops",
        authType: "ssh_key",
        keyPath: "~/.ssh/id_ed25519",
        credentialSecretId: null,
        description: "Jump host into the production VPC",
        notes: "",
        tags: ["bastion", "prod"],
        links: [],
        linkedSecretIds: [],
        groupId: null,
        lastUsedAt: hoursAgo(2),
        createdAt: created,
      },
    ],
    cluster: {
      id: `${demoIdPrefix}cl-production`,
      name: "production-cluster",
      context: "production-cluster",
      namespace: "default",
      kubeconfigPath: "~/.kube/config",
      distribution: "eks",
      autoDiscovered: false,
      notes: "Customer-facing workloads.",
      tags: ["prod", "eks"],
      links: [],
      lastUsedAt: hoursAgo(5),
      createdAt: created,
    },
  };
}

export const demoRunbooks: { title: string; markdown: string }[] = [
  {
    title: `${demoTitlePrefix} Redis OOM on prod-db-01`,
    markdown: `# ${demoTitlePrefix} Redis OOM on prod-db-01

## Summary
Redis on prod-db-01 was killed by the kernel OOM killer at peak traffic. Sessions were lost and the API answered 502 for six minutes. Related: [[${demoTitlePrefix} Redis replication lag on prod-db-01]].

## Steps
1. Confirm the OOM kill:
\`\`\`bash
sudo dmesg -T | grep -i -E "killed process|out of memory"
\`\`\`
2. Check memory settings and usage:
\`\`\`bash
redis-cli INFO memory | grep -E "used_memory_human|maxmemory_human|maxmemory_policy"
\`\`\`
3. Cap memory and evict least-recently-used keys:
\`\`\`bash
redis-cli CONFIG SET maxmemory 6gb
redis-cli CONFIG SET maxmemory-policy allkeys-lru
redis-cli CONFIG REWRITE
\`\`\`

## Result
Memory settled at 5.8 GB; no further OOM kills over 48 hours.

## Rollback
\`\`\`bash
redis-cli CONFIG SET maxmemory 0
redis-cli CONFIG REWRITE
\`\`\`

## Checks
\`\`\`bash
redis-cli INFO stats | grep evicted_keys
\`\`\`

## Warnings
- Eviction drops cold session keys; users may need to sign in again.
`,
  },
  {
    title: `${demoTitlePrefix} Redis replication lag on prod-db-01`,
    markdown: `# ${demoTitlePrefix} Redis replication lag on prod-db-01

## Summary
After the OOM incident ([[${demoTitlePrefix} Redis OOM on prod-db-01]]) the replica fell minutes behind because the replication backlog was too small for the write rate.

## Steps
1. Measure the lag:
\`\`\`bash
redis-cli INFO replication | grep -E "master_repl_offset|slave_repl_offset|lag"
\`\`\`
2. Grow the backlog so partial resyncs succeed:
\`\`\`bash
redis-cli CONFIG SET repl-backlog-size 256mb
redis-cli CONFIG REWRITE
\`\`\`

## Result
The replica caught up within two minutes and stayed under one second of lag.

## Rollback
\`\`\`bash
redis-cli CONFIG SET repl-backlog-size 1mb
\`\`\`

## Checks
\`\`\`bash
redis-cli -h 10.20.1.16 INFO replication | grep master_link_status
\`\`\`

## Warnings
- A full resync doubles memory use on the primary for its duration.
`,
  },
];

export function hasDemoData(lists: { id: string }[][]): boolean {
  return lists.some((list) => list.some((entry) => entry.id.startsWith(demoIdPrefix)));
}

function* walk(nodes: NoteNode[]): Generator<NoteNode> {
  for (const node of nodes) {
    yield node;
    if (node.children) yield* walk(node.children);
  }
}

export interface DemoStore {
  settings: AppSettings;
  servers: Server[];
  clusters: Cluster[];
  secrets: Secret[];
  upsertSecret(secret: Secret): Promise<void>;
  upsertServer(server: Server): Promise<boolean>;
  upsertCluster(cluster: Cluster): Promise<boolean>;
  deleteServer(id: string): Promise<boolean>;
  deleteCluster(id: string): Promise<boolean>;
  deleteSecret(id: string): Promise<boolean>;
}

async function notesRootOf(api: ApiBridge, settings: AppSettings) {
  return api.notesRoot(settings.notes.vaultPath || null);
}

// Loading twice reuses the notes already there rather than adding copies.
export async function loadDemoWorkspace(store: DemoStore, api: ApiBridge, inShell: boolean): Promise<void> {
  const { secret, servers, cluster } = demoRecords();
  await store.upsertSecret(secret);
  for (const server of servers) if (!(await store.upsertServer(server))) throw new Error(`could not save ${server.name}`);
  if (!(await store.upsertCluster(cluster))) throw new Error(`could not save ${cluster.name}`);
  if (!inShell) return;
  const root = await notesRootOf(api, store.settings);
  const tree = await api.notesTree(root);
  const folderName = store.settings.autoDoc.vaultFolder || "Runbooks";
  let folder = tree.find((node) => node.isDir && node.name.toLowerCase() === folderName.toLowerCase())?.path;
  if (!folder) folder = await api.notesCreateFolder(root, root, folderName);
  const notes = [...walk(tree)].filter((node) => !node.isDir);
  for (const runbook of demoRunbooks) {
    const existing = notes.find((node) => node.name.startsWith(runbook.title));
    const path = existing ? existing.path : await api.notesCreate(root, folder, runbook.title);
    await api.notesWrite(root, path, runbook.markdown);
  }
}

export async function removeDemoWorkspace(store: DemoStore, api: ApiBridge, inShell: boolean): Promise<void> {
  const starts = (entry: { id: string }) => entry.id.startsWith(demoIdPrefix);
  for (const server of store.servers.filter(starts)) await store.deleteServer(server.id);
  for (const cluster of store.clusters.filter(starts)) await store.deleteCluster(cluster.id);
  for (const secret of store.secrets.filter(starts)) await store.deleteSecret(secret.id);
  if (!inShell) return;
  const root = await notesRootOf(api, store.settings);
  const tree = await api.notesTree(root);
  for (const node of walk(tree)) {
    if (!node.isDir && node.name.startsWith(demoTitlePrefix)) await api.notesDelete(root, node.path);
  }
}
