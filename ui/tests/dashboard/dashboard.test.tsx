import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { TooltipProvider } from "../../src/components/ui/tooltip";
import { restartOnboarding } from "../../src/settings/WorkspaceSection";
import type { Server, TerminalSession } from "../../src/lib/types";
import DashboardPage from "../../src/routes/Dashboard";
import { initialAppState, initialLocalSession, useAppStore } from "../../src/stores/appStore";
import { useTokenUsageStore } from "../../src/stores/tokenUsageStore";

vi.mock("../../src/lib/api", () => import("../support/mockApi"));

const pristine = useAppStore.getState();
beforeEach(() => {
  useAppStore.setState({ ...pristine, ...initialAppState(), hasUnlocked: true, locked: false });
  useTokenUsageStore.setState({ records: [] });
  window.localStorage.clear();
});
afterEach(cleanup);

const renderPage = () =>
  render(
    <MemoryRouter>
      <DashboardPage />
    </MemoryRouter>,
    { wrapper: TooltipProvider },
  );

const recent = (id: string) => ({ id, kind: "ssh" as const, title: `host-${id}`, refId: id, closedAt: new Date().toISOString() });
const sshSession: TerminalSession = { id: "sess-1", kind: "ssh", title: "db", refId: "s", status: "connected", createdAt: "", lastActivityAt: new Date().toISOString() };

describe("dashboard", () => {
  it("offers the demo only to an empty workspace and counts the checklist", () => {
    renderPage();
    expect(screen.getByTestId("new-here-banner")).toBeTruthy();
    expect(screen.getByTestId("checklist-progress").textContent).toBe("1/4");
    cleanup();
    useAppStore.setState({ servers: [{ id: "srv-1", name: "a", host: "h", username: "u", port: 22 } as Server] });
    renderPage();
    expect(screen.queryByTestId("new-here-banner")).toBeNull();
    expect(screen.getByTestId("checklist-progress").textContent).toBe("2/4");
  });

  it("remembers a dismissed checklist per workspace until onboarding restarts", () => {
    useAppStore.setState({ workspaceInfo: { id: "ws-1" } as never });
    renderPage();
    fireEvent.click(screen.getByRole("button", { name: "Dismiss onboarding" }));
    expect(screen.queryByTestId("checklist")).toBeNull();
    expect(JSON.parse(window.localStorage.getItem("tessak.onboarding.ws-1")!)).toEqual({ dismissed: true, terminalOpened: false, runbookCreated: false });
    window.localStorage.setItem("tessak.product-tour.v1.ws-1", "finished");
    const restarted = vi.fn();
    window.addEventListener("tessak:restart-product-tour", restarted);
    restartOnboarding("ws-1");
    expect(window.localStorage.getItem("tessak.onboarding.ws-1")).toBeNull();
    expect(window.localStorage.getItem("tessak.product-tour.v1.ws-1")).toBeNull();
    expect((restarted.mock.calls[0][0] as CustomEvent).detail).toEqual({ workspaceId: "ws-1" });
  });

  it("asks before clearing, with fresh boxes each time, and can stop asking", async () => {
    useAppStore.setState({ recentSessions: [recent("a")] });
    renderPage();
    fireEvent.click(screen.getByRole("button", { name: "Clear recent activity" }));
    const closeBox = screen.getByLabelText("Also close active sessions") as HTMLInputElement;
    expect(closeBox.disabled).toBe(true);
    expect(screen.getByText("No active sessions to close.")).toBeTruthy();
    fireEvent.click(screen.getByLabelText("Don't ask again"));
    fireEvent.click(screen.getByText("Cancel"));
    fireEvent.click(screen.getByRole("button", { name: "Clear recent activity" }));
    expect((screen.getByLabelText("Don't ask again") as HTMLInputElement).checked).toBe(false);
    fireEvent.click(screen.getByLabelText("Don't ask again"));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Clear" })));
    expect(useAppStore.getState().recentSessions).toEqual([]);
    expect(useAppStore.getState().settings.security.confirmClearActivity).toBe(false);
  });

  it("closes live sessions only when asked to, and clears at once without the setting", async () => {
    useAppStore.setState({ recentSessions: [recent("a")], sessions: [initialLocalSession(), sshSession] });
    renderPage();
    expect(screen.getByTestId("stat-Connections").textContent).toContain("Active SSH session");
    fireEvent.click(screen.getByRole("button", { name: "Clear recent activity" }));
    expect(screen.getByText("Disconnects 1 live session (Local stays open).")).toBeTruthy();
    fireEvent.click(screen.getByLabelText("Also close active sessions"));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Clear" })));
    expect(useAppStore.getState().sessions.map((session) => session.id)).toEqual(["local-0"]);

    cleanup();
    useAppStore.setState({
      recentSessions: [recent("b")],
      sessions: [initialLocalSession(), sshSession],
      settings: { ...pristine.settings, security: { ...pristine.settings.security, confirmClearActivity: false } },
    });
    renderPage();
    fireEvent.click(screen.getByRole("button", { name: "Clear recent activity" }));
    expect(screen.queryByTestId("clear-activity-dialog")).toBeNull();
    expect(useAppStore.getState().recentSessions).toEqual([]);
    expect(useAppStore.getState().sessions).toHaveLength(2);
  });

  it("shows token tiles and fourteen bars with the empty days as slivers", () => {
    const at = new Date();
    at.setHours(at.getHours() >= 1 ? at.getHours() - 1 : 0);
    useTokenUsageStore.getState().recordRequest({ service: "ai_assistant", provider: "anthropic", model: "m", sessionKind: "local", sessionTitle: "Local", inputTokens: 1000, outputTokens: 234, durationMs: 5, createdAt: at.toISOString() });
    renderPage();
    expect(screen.getByTestId("tile-Total").textContent).toBe("1.2K");
    expect(screen.getByTestId("tile-Today").textContent).toBe("1.2K");
    expect(screen.getByTestId("sum-Input").textContent).toBe("1,000");
    const heights = screen.getAllByTestId("day-bar-fill").map((node) => node.getAttribute("data-height"));
    expect(heights).toHaveLength(14);
    expect(heights.slice(0, 13).every((height) => height === "2")).toBe(true);
    expect(heights[13]).toBe("100");
    fireEvent.click(screen.getAllByTestId("day-bar")[13]);
    expect(screen.getByTestId("hourly-dialog")).toBeTruthy();
    expect(screen.getByTestId("tile-Peak hour").textContent).toBe(`${String(at.getHours()).padStart(2, "0")}:00`);
  });
});
