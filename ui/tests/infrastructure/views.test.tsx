import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { HostStatusDot } from "../../src/components/common/HostStatusDot";
import { TooltipProvider } from "../../src/components/ui/tooltip";
import { switchNamespace } from "../../src/infrastructure/ClustersTab";
import { SecretForm } from "../../src/infrastructure/SecretForm";
import { ServerForm } from "../../src/infrastructure/ServerForm";
import { apiBridge } from "../../src/lib/api";
import type { Cluster, Secret, Server } from "../../src/lib/types";
import InfrastructurePage from "../../src/routes/Infrastructure";
import SecretsPage from "../../src/routes/Secrets";
import { initialAppState, useAppStore } from "../../src/stores/appStore";

vi.mock("../../src/lib/api", () => import("../support/mockApi"));

const pristine = useAppStore.getState();
beforeEach(() => useAppStore.setState({ ...pristine, ...initialAppState(), hasUnlocked: true, locked: false }));
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const server = (extra: Partial<Server> = {}): Server => ({
  id: "srv-1",
  name: "db",
  environment: "production",
  host: "10.0.0.5",
  port: 22,
  username: "ops",
  authType: "password",
  credentialSecretId: "sec-old",
  tags: [],
  createdAt: "2026-01-01T00:00:00Z",
  ...extra,
});
const label = (text: string) => screen.getByLabelText(text) as HTMLInputElement;
const type = (text: string, value: string) => fireEvent.change(screen.getByLabelText(text), { target: { value } });
const lastToast = () => useAppStore.getState().toasts.at(-1);

describe("server form", () => {
  it("lists the missing fields and stays open", async () => {
    const onClose = vi.fn();
    render(<ServerForm open server={null} onClose={onClose} />);
    await act(async () => fireEvent.click(screen.getByText("Add server")));
    expect(lastToast()).toMatchObject({ title: "Missing fields", description: "Name, Host and Username are required.", variant: "error" });
    expect(onClose).not.toHaveBeenCalled();
  });

  it("starts from the defaults and saves tags, port and group", async () => {
    useAppStore.setState({ settings: { ...pristine.settings, servers: { ...pristine.settings.servers, defaultEnvironment: "staging", defaultUsername: "ubuntu", defaultTags: " a,, b " } } });
    const upsert = vi.fn(async () => true);
    useAppStore.setState({ upsertServer: upsert });
    render(<ServerForm open server={null} onClose={() => {}} />);
    expect(label("Tags (comma separated)").value).toBe("a, b");
    expect(label("Username").value).toBe("ubuntu");
    type("Name", " web ");
    type("Host", "10.0.0.9");
    type("Port", "");
    await act(async () => fireEvent.click(screen.getByText("Add server")));
    expect(upsert).toHaveBeenCalledWith(expect.objectContaining({ name: "web", port: 22, environment: "staging", groupId: "g-stage", tags: ["a", "b"], credentialSecretId: null }));
    expect((upsert.mock.calls as unknown as [Server][])[0][0].id).toMatch(/^srv-/);
    expect(lastToast()?.title).toBe("Server added");
  });

  it("saves a typed password as its secret first, and stops when that fails", async () => {
    const upsertSecret = vi.fn().mockRejectedValueOnce("vault is locked").mockResolvedValueOnce(undefined);
    const upsertServer = vi.fn(async () => true);
    useAppStore.setState({ upsertSecret, upsertServer, secrets: [{ id: "sec-old", name: "old", category: "password", value: "old-pass", tags: [], createdAt: "c0", updatedAt: "u0" }] });
    const onClose = vi.fn();
    render(<ServerForm open server={server()} onClose={onClose} />);
    expect(label("Password").value).toBe("old-pass");
    type("Password", "new-pass");
    await act(async () => fireEvent.click(screen.getByText("Save changes")));
    expect(upsertServer).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();
    await act(async () => fireEvent.click(screen.getByText("Save changes")));
    expect(upsertSecret).toHaveBeenLastCalledWith(expect.objectContaining({ id: "sec-old", name: "db — SSH password", category: "password", value: "new-pass", createdAt: "c0", tags: [] }));
    expect(upsertServer).toHaveBeenCalledWith(expect.objectContaining({ credentialSecretId: "sec-old" }));
    expect(lastToast()?.title).toBe("Server updated");
    expect(onClose).toHaveBeenCalled();
  });

  it.each([
    ["a blank password keeps the link", "password", "sec-old"],
    ["an SSH key removes the link", "ssh_key", null],
  ])("%s", async (_name, authType, expected) => {
    const upsertSecret = vi.fn();
    const upsertServer = vi.fn(async () => true);
    useAppStore.setState({ upsertSecret, upsertServer });
    render(<ServerForm open server={server()} onClose={() => {}} />);
    type("Password", "");
    type("Authentication", authType);
    await act(async () => fireEvent.click(screen.getByText("Save changes")));
    expect(upsertSecret).not.toHaveBeenCalled();
    expect(upsertServer).toHaveBeenCalledWith(expect.objectContaining({ credentialSecretId: expected }));
  });

  it("keeps the form open when the server is not stored", async () => {
    useAppStore.setState({ upsertServer: vi.fn(async () => false) });
    const onClose = vi.fn();
    render(<ServerForm open server={server({ authType: "ssh_key" })} onClose={onClose} />);
    await act(async () => fireEvent.click(screen.getByText("Save changes")));
    expect(onClose).not.toHaveBeenCalled();
    expect(useAppStore.getState().toasts.map((toast) => toast.title)).not.toContain("Server updated");
  });
});

describe("secret form", () => {
  it("checks name and value, and reports success only once the vault stored it", async () => {
    const upsertSecret = vi.fn().mockRejectedValueOnce("vault is locked").mockResolvedValueOnce(undefined);
    useAppStore.setState({ upsertSecret, settings: { ...pristine.settings, secrets: { ...pristine.settings.secrets, defaultCategory: "token", defaultTags: "ci, ,prod" } } });
    const onClose = vi.fn();
    render(<SecretForm open secret={null} onClose={onClose} />);
    expect(label("Tags (comma separated)").value).toBe("ci, prod");
    expect((screen.getByLabelText("Category") as HTMLSelectElement).value).toBe("token");
    type("Name", "gh");
    await act(async () => fireEvent.click(screen.getByText("Add secret")));
    expect(lastToast()).toMatchObject({ title: "Missing fields", description: "Name and Value are required." });
    type("Value", "v");
    await act(async () => fireEvent.click(screen.getByText("Add secret")));
    expect(onClose).not.toHaveBeenCalled();
    expect(useAppStore.getState().toasts.map((toast) => toast.title)).not.toContain("Secret added");
    await act(async () => fireEvent.click(screen.getByText("Add secret")));
    expect(upsertSecret).toHaveBeenLastCalledWith(expect.objectContaining({ name: "gh", category: "token", value: "v", tags: ["ci", "prod"] }));
    expect(lastToast()?.title).toBe("Secret added");
    expect(onClose).toHaveBeenCalled();
  });
});

it("closes an open form when the vault locks, so the overlay is usable", () => {
  const onClose = vi.fn();
  render(<SecretForm open secret={null} onClose={onClose} />);
  expect(onClose).not.toHaveBeenCalled();
  act(() => useAppStore.setState({ locked: true }));
  expect(onClose).toHaveBeenCalledTimes(1);
});

describe("infrastructure page", () => {
  const renderAt = (path: string, state?: unknown) =>
    render(
      <MemoryRouter initialEntries={[{ pathname: path.split("?")[0], search: path.includes("?") ? `?${path.split("?")[1]}` : "", state }]}>
        <Routes>
          <Route path="/infrastructure" element={<InfrastructurePage />} />
          <Route path="/secrets" element={<SecretsPage />} />
        </Routes>
      </MemoryRouter>,
      { wrapper: TooltipProvider },
    );

  it("groups servers, counts only fixed groups, filters and says so with typographic quotes", () => {
    useAppStore.setState({
      settings: { ...pristine.settings, servers: { ...pristine.settings.servers, showHostStatus: false } },
      servers: [server({ id: "a", name: "alpha", environment: "other" }), server({ id: "b", name: "beta", host: "Bravo.Example" })],
    });
    renderAt("/infrastructure");
    expect(screen.getByText("2 hosts across 1 environments")).toBeTruthy();
    expect(screen.getAllByTestId("server-group-name").map((node) => node.textContent)).toEqual(["Production", "Other"]);
    type("Filter servers", "BRAVO");
    expect(screen.getAllByTestId("server-card").map((node) => node.getAttribute("data-server-id"))).toEqual(["b"]);
    type("Filter servers", "zzz");
    expect(screen.getByText("No servers match “zzz”.")).toBeTruthy();
  });

  it("opens the cluster form once when arriving with create", () => {
    renderAt("/infrastructure?tab=clusters", { create: true });
    expect(screen.getByTestId("cluster-form")).toBeTruthy();
    fireEvent.click(screen.getByText("Cancel"));
    expect(screen.queryByTestId("cluster-form")).toBeNull();
  });

  it("opens the secret form once on arrival with create, masks values and reveals by default when set", () => {
    const secrets: Secret[] = [
      { id: "s1", name: "long", category: "token", value: "x".repeat(40), tags: [], createdAt: "", updatedAt: "2026-01-01T00:00:00Z" },
      { id: "s2", name: "empty", category: "token", value: "", tags: [], createdAt: "", updatedAt: "2026-01-01T00:00:00Z" },
    ];
    useAppStore.setState({ secrets });
    const view = renderAt("/secrets", { create: true });
    expect(screen.getByTestId("secret-form")).toBeTruthy();
    fireEvent.click(screen.getByText("Cancel"));
    expect(screen.queryByTestId("secret-form")).toBeNull();
    expect(screen.getAllByTestId("secret-value").map((node) => node.textContent)).toEqual(["•".repeat(16), "•".repeat(8)]);
    fireEvent.click(screen.getAllByRole("button", { name: "Show" })[0]);
    expect(screen.getAllByTestId("secret-value")[0].textContent).toBe("x".repeat(40));
    view.unmount();
    useAppStore.setState({ settings: { ...pristine.settings, secrets: { ...pristine.settings.secrets, revealByDefault: true } } });
    renderAt("/secrets");
    expect(screen.getAllByTestId("secret-value")[0].textContent).toBe("x".repeat(40));
    expect(screen.queryByTestId("secret-form")).toBeNull();
  });
});

describe("namespace switch", () => {
  const cluster: Cluster = { id: "cl-1", name: "prod", context: "c", namespace: "default", kubeconfigPath: "", distribution: "eks", autoDiscovered: false, tags: [], createdAt: "" };

  it.each([
    [null, false],
    ["", false],
    ["  default ", false],
    [" monitoring ", true],
  ])("answer %j saves: %s", async (answer, saves) => {
    const upsert = vi.fn(async () => true);
    useAppStore.setState({ upsertCluster: upsert });
    const ask = vi.fn(() => answer);
    await switchNamespace(cluster, ask);
    expect(ask).toHaveBeenCalledWith("Switch namespace for prod", "default");
    expect(upsert.mock.calls.length).toBe(saves ? 1 : 0);
    if (saves) {
      expect(upsert).toHaveBeenCalledWith({ ...cluster, namespace: "monitoring" });
      expect(lastToast()?.title).toBe("Namespace → monitoring");
    }
  });
});

describe("host status dot", () => {
  it("probes a stale or unknown endpoint once, not a fresh one, and a click stays off the card", async () => {
    vi.mocked(apiBridge.pingHost).mockResolvedValue({ online: true, latencyMs: 12 });
    useAppStore.setState({ hostStatus: { "fresh:22": { state: "online", latencyMs: 5, checkedAt: new Date(Date.now() - 120_000).toISOString() } } });
    const card = vi.fn();
    await act(async () => {
      render(
        <div onClick={card}>
          <HostStatusDot host="new" port={22} />
          <HostStatusDot host="new" port={22} />
          <HostStatusDot host="fresh" port={22} />
        </div>,
        { wrapper: TooltipProvider },
      );
    });
    expect(vi.mocked(apiBridge.pingHost).mock.calls).toEqual([["new", 22]]);
    const dots = screen.getAllByTestId("host-status-dot");
    expect(dots[0].getAttribute("aria-label")).toBe("Online · 12ms · click to re-check");
    expect(dots[2].getAttribute("aria-label")).toBe("Online · 5ms · click to re-check");
    await act(async () => fireEvent.click(dots[2]));
    expect(card).not.toHaveBeenCalled();
    expect(vi.mocked(apiBridge.pingHost).mock.calls).toEqual([["new", 22], ["fresh", 22]]);
  });
});
