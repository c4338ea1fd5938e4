import type { SessionKind } from "../lib/types";

const dim = "\x1b[2m";
const green = "\x1b[38;5;114m";
const violet = "\x1b[38;5;141m";
const red = "\x1b[31m";
const reset = "\x1b[0m";

export const tagline = "the workbench for people who run infrastructure";
const sshImplementation = "OpenSSH";
const kubernetesClient = "kubectl";

// Written before the session opens, so the user sees what is being started.
export function bannerText(kind: SessionKind, title: string): string {
  const head = `${dim}Tessak — ${tagline}${reset}`;
  let lines: string[];
  if (kind === "ssh") {
    lines = [
      head,
      `${dim}Establishing SSH session…${reset}`,
      `${green}✓${reset} Connected to ${violet}${title}${reset}`,
      `${dim}Authenticated with SSH key · ${sshImplementation}${reset}`,
    ];
  } else if (kind === "kubernetes") {
    lines = [
      head,
      `${dim}Activating cluster context…${reset}`,
      `${green}✓${reset} kubectl context → ${violet}${title}${reset}`,
      `${dim}KUBECONFIG set automatically · ${kubernetesClient}${reset}`,
    ];
  } else {
    lines = [head, `${dim}Local shell${reset}`];
  }
  return lines.join("\r\n") + "\r\n\r\n";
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

export function openFailureText(route: OpenRoute, error: string): string {
  return `\r\n${red}${failurePrefix[route]}${error}${reset}\r\n`;
}

// Why a remote session ended before it was shown connected, from the code its process exited with.
export function endedEarlyText(route: OpenRoute, exitCode?: number): string {
  const program = route === "ssh" ? "ssh" : "the shell";
  return openFailureText(route, exitCode === undefined ? `${program} ended` : `${program} exited with status ${exitCode}`);
}
