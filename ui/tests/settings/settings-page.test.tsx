import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { apiBridge } from "../../src/lib/api";
import { defaultSettings, type ModelProfile } from "../../src/lib/settings";
import type { DeviceApprovalRequest, WorkspaceInfo } from "../../src/lib/types";
import SettingsPage from "../../src/routes/Settings";
import { initialAppState, useAppStore } from "../../src/stores/appStore";

vi.mock("../../src/lib/api", () => import("../support/mockApi"));

const pristine = useAppStore.getState();

const profile = (extra: Partial<ModelProfile> = {}): ModelProfile => ({
  id: "p1",
  name: "Local",
  provider: "openai_compatible",
  model: "",
  baseUrl: "",
  secretId: "",
  ...extra,
});

function withProfiles(...profiles: ModelProfile[]) {
  useAppStore.setState({
    settings: { ...defaultSettings, autoDoc: { ...defaultSettings.autoDoc, profiles, activeProfileId: profiles[0].id } },
  });
}

const renderPage = () =>
  render(
    <MemoryRouter>
      <SettingsPage />
    </MemoryRouter>,
  );

const openSection = (label: string) => fireEvent.click(screen.getByRole("button", { name: label }));
const toastTitles = () => useAppStore.getState().toasts.map((toast) => toast.title);

beforeEach(() => {
  useAppStore.setState({ ...pristine, ...initialAppState(), hasUnlocked: true, locked: false });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("settings page", () => {
  it("opens on Workspace at every mount", () => {
    const first = renderPage();
    openSection("Security");
    expect(screen.getByTestId("settings-section-security")).toBeTruthy();
    first.unmount();
    renderPage();
    expect(screen.getByTestId("settings-section-workspace")).toBeTruthy();
  });

  it("stores the number fallbacks, never a half-typed value", () => {
    renderPage();
    openSection("Terminal");
    fireEvent.change(screen.getByLabelText("Font size"), { target: { value: "" } });
    expect(useAppStore.getState().settings.terminal.fontSize).toBe(13);
    fireEvent.change(screen.getByLabelText("Font size"), { target: { value: "1x" } });
    expect(useAppStore.getState().settings.terminal.fontSize).toBe(13);
    fireEvent.change(screen.getByLabelText("Font size"), { target: { value: "16" } });
    expect(useAppStore.getState().settings.terminal.fontSize).toBe(16);
    openSection("Security");
    fireEvent.change(screen.getByLabelText("Auto-lock"), { target: { value: "" } });
    expect(useAppStore.getState().settings.security.autoLockMinutes).toBe(0);
  });

  it("saves the notes vault folder on Enter or leaving the field, not per keystroke", () => {
    const update = vi.fn(async () => true);
    useAppStore.setState({ updateSettings: update });
    renderPage();
    openSection("Notes");
    const field = screen.getByLabelText("Notes vault folder");
    fireEvent.change(field, { target: { value: "~/n" } });
    fireEvent.change(field, { target: { value: "~/notes" } });
    expect(update).not.toHaveBeenCalled();
    fireEvent.keyDown(field, { key: "Enter" });
    expect(update).toHaveBeenCalledWith({ notes: { vaultPath: "~/notes" } });
    fireEvent.change(field, { target: { value: "~/other" } });
    fireEvent.blur(field);
    expect(update).toHaveBeenLastCalledWith({ notes: { vaultPath: "~/other" } });
    expect(update).toHaveBeenCalledTimes(2);
  });

  it("keeps a new member's fields after a failed add and clears them after a successful one", async () => {
    useAppStore.setState({ workspaceInfo: { id: "ws", canManageMembers: true, currentUserRole: "owner" } as WorkspaceInfo });
    vi.mocked(apiBridge.workspaceDeviceApprovals).mockResolvedValue([]);
    const add = vi.fn().mockRejectedValueOnce(new Error("no")).mockResolvedValueOnce(undefined);
    useAppStore.setState({ addWorkspaceMember: add });
    renderPage();
    fireEvent.change(screen.getByLabelText("Member name"), { target: { value: " Lee " } });
    fireEvent.change(screen.getByLabelText("Member email"), { target: { value: "lee@example.com " } });
    fireEvent.change(screen.getByLabelText("New member role"), { target: { value: "auditor" } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Add" })));
    expect(add).toHaveBeenCalledWith("Lee", "lee@example.com", "auditor");
    expect((screen.getByLabelText("Member name") as HTMLInputElement).value).toBe(" Lee ");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Add" })));
    expect((screen.getByLabelText("Member name") as HTMLInputElement).value).toBe("");
    expect((screen.getByLabelText("Member email") as HTMLInputElement).value).toBe("");
    expect((screen.getByLabelText("New member role") as HTMLSelectElement).value).toBe("operator");
  });

  it("lists only pending device requests and counts them", async () => {
    useAppStore.setState({ workspaceInfo: { id: "ws", canManageMembers: true, currentUserRole: "admin" } as WorkspaceInfo });
    const request = (id: string, status: string) => ({ id, memberId: "m", deviceId: "d", deviceName: `Device ${id}`, fingerprint: "aaaa", requestedRole: "reader", inviteSource: "link", requestedAt: "", status }) as DeviceApprovalRequest;
    vi.mocked(apiBridge.workspaceDeviceApprovals).mockResolvedValue([request("1", "pending"), request("2", "approved"), request("3", "pending")]);
    vi.mocked(apiBridge.workspaceRejectDevice).mockResolvedValue([request("1", "rejected"), request("2", "approved"), request("3", "pending")]);
    await act(async () => {
      renderPage();
    });
    expect(screen.getByText("2 pending")).toBeTruthy();
    expect(screen.queryByText("Device 2")).toBeNull();
    await act(async () => fireEvent.click(screen.getAllByRole("button", { name: "Reject" })[0]));
    expect(screen.getByText("1 pending")).toBeTruthy();
    expect(screen.queryByText("Device 1")).toBeNull();
    expect(toastTitles()).toContain("Device rejected");
  });
});

describe("model profiles", () => {
  it("discovers models half a second after the inputs settle and keeps only the newest answer", async () => {
    vi.useFakeTimers();
    withProfiles(profile());
    const answers: ((value: unknown) => void)[] = [];
    const discover = vi.mocked(apiBridge.providerModelsDiscover).mockImplementation(() => new Promise((resolve) => answers.push(resolve as (value: unknown) => void)));
    renderPage();
    openSection("AI & Runbooks");
    fireEvent.change(screen.getByLabelText("Base URL"), { target: { value: "http://127.0.0.1:9/v1" } });
    await act(async () => vi.advanceTimersByTime(499));
    expect(discover).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(1));
    expect(discover).toHaveBeenCalledWith("http://127.0.0.1:9/v1", "", "autodoc-key-p1");

    fireEvent.change(screen.getByLabelText("API key"), { target: { value: " sk-typed " } });
    await act(async () => vi.advanceTimersByTime(500));
    expect(discover).toHaveBeenLastCalledWith("http://127.0.0.1:9/v1", "sk-typed", "autodoc-key-p1");
    await act(async () => answers[0]({ provider: "openai_compatible", models: ["stale"] }));
    expect(useAppStore.getState().settings.autoDoc.profiles[0].model).toBe("");
    await act(async () => answers[1]({ provider: "openai_compatible", models: ["m-a", "m-b"] }));
    expect(useAppStore.getState().settings.autoDoc.profiles[0].model).toBe("m-a");
    expect(screen.getByText("2 models loaded from the provider.")).toBeTruthy();
    // the typed key lives only in the field
    expect(JSON.stringify(useAppStore.getState().settings)).not.toContain("sk-typed");
  });

  it("keeps a model already chosen and shows one fixed text when discovery fails", async () => {
    vi.useFakeTimers();
    withProfiles(profile({ model: "mine", baseUrl: "http://127.0.0.1:9/v1" }));
    const discover = vi.mocked(apiBridge.providerModelsDiscover).mockResolvedValueOnce({ provider: "openai_compatible", models: ["x"] });
    renderPage();
    openSection("AI & Runbooks");
    await act(async () => vi.advanceTimersByTime(500));
    expect(useAppStore.getState().settings.autoDoc.profiles[0].model).toBe("mine");
    discover.mockRejectedValueOnce("network error: refused");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Refresh models" })));
    await act(async () => vi.advanceTimersByTime(500));
    expect(screen.getByText("Could not load models. Check the URL and API key.")).toBeTruthy();
    expect(screen.queryByText(/refused/)).toBeNull();
  });

  it("detects nothing for ftp and disables refreshing; a vendor address switches the provider", async () => {
    withProfiles(profile());
    const discover = vi.mocked(apiBridge.providerModelsDiscover).mockResolvedValue({ provider: "anthropic", models: ["c"] });
    renderPage();
    openSection("AI & Runbooks");
    fireEvent.change(screen.getByLabelText("Base URL"), { target: { value: "ftp://models.example.com" } });
    expect((screen.getByRole("button", { name: "Refresh models" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(screen.getByLabelText("Base URL"), { target: { value: "https://api.anthropic.com" } });
    expect(useAppStore.getState().settings.autoDoc.profiles[0].provider).toBe("anthropic");
    fireEvent.change(screen.getByLabelText("AI provider"), { target: { value: "openai_compatible" } });
    expect(useAppStore.getState().settings.autoDoc.profiles[0]).toMatchObject({ provider: "openai_compatible", baseUrl: "" });
    discover.mockClear();
  });

  it("saves an API key under the profile's secret and clears the field", async () => {
    withProfiles(profile({ name: "", model: "gpt-4o" }));
    vi.mocked(apiBridge.providerModelsDiscover).mockResolvedValue({ provider: "openai_compatible", models: ["x"] });
    const upsert = vi.fn(async () => {});
    useAppStore.setState({ upsertSecret: upsert });
    renderPage();
    openSection("AI & Runbooks");
    fireEvent.change(screen.getByLabelText("API key"), { target: { value: "  sk-1  " } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Save" })));
    expect(upsert).toHaveBeenCalledWith(expect.objectContaining({ id: "autodoc-key-p1", name: "API key · gpt-4o", category: "api_key", value: "sk-1", tags: [] }));
    expect(useAppStore.getState().settings.autoDoc.profiles[0].secretId).toBe("autodoc-key-p1");
    expect((screen.getByLabelText("API key") as HTMLInputElement).value).toBe("");
    expect(useAppStore.getState().toasts.at(-1)).toMatchObject({ title: "API key saved", description: "Stored encrypted for gpt-4o." });
  });

  it("deletes a default profile with its key, moving the default and selection to the first remaining", async () => {
    withProfiles(profile({ id: "a", name: "A", secretId: "sec-a" }), profile({ id: "b", name: "B" }));
    const removeSecret = vi.fn(async () => true);
    useAppStore.setState({ deleteSecret: removeSecret });
    renderPage();
    openSection("AI & Runbooks");
    await act(async () => fireEvent.click(screen.getAllByRole("button", { name: "Delete profile" })[0]));
    expect(removeSecret).toHaveBeenCalledWith("sec-a");
    const autoDoc = useAppStore.getState().settings.autoDoc;
    expect(autoDoc.profiles.map((entry) => entry.id)).toEqual(["b"]);
    expect(autoDoc.activeProfileId).toBe("b");
    expect((screen.getByLabelText("Profile name") as HTMLInputElement).value).toBe("B");
    expect((screen.getByRole("button", { name: "Delete profile" }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("relay", () => {
  it("never saves a relay that speaks another protocol", async () => {
    vi.mocked(apiBridge.relayValidateConfig).mockResolvedValue({ reachable: true, compatible: false, protocol: "x.relay", version: "2.1" });
    vi.mocked(apiBridge.notebookSyncStatus).mockResolvedValue({ lastSyncedAt: null, pushMarker: null, pullMarker: null, pendingLocalChanges: 4, pendingPulledChanges: 0 });
    const upsert = vi.fn(async () => {});
    useAppStore.setState({ upsertSecret: upsert });
    renderPage();
    await act(async () => openSection("Notebook sync"));
    expect(screen.getByTestId("sync-figure-Pending local").textContent).toBe("4");
    fireEvent.change(screen.getByLabelText("Relay URL"), { target: { value: " http://127.0.0.1:1 " } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Save relay" })));
    expect(screen.getByTestId("relay-error").textContent).toBe("Relay speaks x.relay 2.1, which this app does not support.");
    expect(upsert).not.toHaveBeenCalled();
    expect(useAppStore.getState().settings.sync).toEqual(defaultSettings.sync);
    expect(toastTitles()).not.toContain("Relay saved");
  });
});
