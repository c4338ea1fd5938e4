import type { SessionKind } from "../lib/types";

const dim = "\x1b[2m";
const green = "\x1b[38;5;114m";
const violet = "\x1b[38;5;141m";
const red = "\x1b[31m";
const reset = "\x1b[0m";

export const tagline = "the workbench for people who run infrastructure";
const sshImplementation = "OpenSSH";
const kubernetesClient = "kubectl";

// The banner's lines by kind: what is written while the session opens, and, for the remote
// kinds, the lines that say it is up.
function bannerParts(kind: SessionKind, title: string): { opening: string[]; connected: string[] } {
  const head = `${dim}Tessak — ${tagline}${reset}`;
  if (kind === "ssh") {
    return {
      opening: [head, `${dim}Establishing SSH session…${reset}`],
      connected: [`${green}✓${reset} Connected to ${violet}${title}${reset}`, `${dim}Authenticated with SSH key · ${sshImplementation}${reset}`],
    };
  }
  if (kind === "kubernetes") {
    return {
      opening: [head, `${dim}Activating cluster context…${reset}`],
      connected: [`${green}✓${reset} kubectl context → ${violet}${title}${reset}`, `${dim}KUBECONFIG set automatically · ${kubernetesClient}${reset}`],
    };
  }
  return { opening: [head, `${dim}Local shell${reset}`], connected: [] };
}

// The whole banner, for a session that is shown connected from the start.
export function bannerText(kind: SessionKind, title: string): string {
  return bannerOpening(kind, title) + bannerConnected(kind, title);
}

// Written before the session opens, so the user sees what is being started. A remote session's
// connected lines wait until it has stayed up (bannerConnected): a program that ends at once
// must never have been announced as connected.
export function bannerOpening(kind: SessionKind, title: string): string {
  const { opening, connected } = bannerParts(kind, title);
  return opening.join("\r\n") + (connected.length > 0 ? "\r\n" : "\r\n\r\n");
}

export function bannerConnected(kind: SessionKind, title: string): string {
  const { connected } = bannerParts(kind, title);
  return connected.length > 0 ? connected.join("\r\n") + "\r\n\r\n" : "";
}

// Said when keys typed while the session opened were dropped because it did not open as asked.
export const droppedInputLine = `${dim}Keys typed meanwhile were not sent.${reset}`;

// Written in place of the connected lines when kubectl could not switch to the cluster's context:
// the shell runs, but not in that context.
export function bannerContextFailed(title: string, error: string, inputDropped = false): string {
  return [
    `${red}✗${reset} kubectl context → ${violet}${title}${reset} ${red}failed: ${error}${reset}`,
    `${dim}KUBECONFIG set automatically · ${kubernetesClient}${reset}`,
    ...(inputDropped ? [droppedInputLine] : []),
  ].join("\r\n") + "\r\n\r\n";
}

// Which command opens the session; remote kinds without a saved record fall back to a shell.
export type OpenRoute = "ssh" | "kubernetes" | "local";

export function openRoute(kind: SessionKind, refId?: string): OpenRoute {
  if (kind === "ssh" && refId) return "ssh";
  if (kind === "kubernetes" && refId) return "kubernetes";
  return "local";
}

const failurePrefix: Record<OpenRoute, string> = {
  ssh: "Connection failed: ",
  kubernetes: "Could not open cluster: ",
  local: "Shell error: ",
};

export function openFailureText(route: OpenRoute, error: string, inputDropped = false): string {
  return `\r\n${red}${failurePrefix[route]}${error}${reset}\r\n` + (inputDropped ? `${droppedInputLine}\r\n` : "");
}

const endedPrefix: Record<Exclude<OpenRoute, "local">, string> = {
  ssh: "Connection closed: ",
  kubernetes: "Cluster session closed: ",
};

// What a remote session's end writes, from the code its process exited with: before it was shown
// connected it failed; after, an end other than status 0 is named too, so that a failure never
// stays behind the connected lines. A local shell's end writes nothing.
export function sessionEndText(route: OpenRoute, exitCode: number | undefined, shownConnected: boolean): string | null {
  if (route === "local") return null;
  const program = route === "ssh" ? "ssh" : "the shell";
  const how = exitCode === undefined ? `${program} ended` : `${program} exited with status ${exitCode}`;
  if (!shownConnected) return openFailureText(route, how);
  if (exitCode === 0) return null;
  return `\r\n${red}${endedPrefix[route]}${how}${reset}\r\n`;
}
