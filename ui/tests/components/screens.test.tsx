import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { ErrorBoundary } from "../../src/components/shell/ErrorBoundary";
import { VaultScreen } from "../../src/screens/VaultScreen";
import { useAppStore } from "../../src/stores/appStore";

afterEach(cleanup);

function Boom({ fail }: { fail: boolean }) {
  if (fail) throw new Error("view exploded");
  return <p>view ok</p>;
}

describe("ErrorBoundary", () => {
  it("contains a failing view, retries, and starts afresh on another path", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { rerender } = render(
      <ErrorBoundary resetKey="/a">
        <Boom fail />
      </ErrorBoundary>,
    );
    expect(screen.getByText("This screen hit an error")).toBeTruthy();
    expect(screen.getByText("view exploded")).toBeTruthy();
    expect(screen.getByText("The rest of the app is still running — you can switch sections from the sidebar.")).toBeTruthy();
    expect(console.error).toHaveBeenCalledWith("Unhandled UI error:", expect.any(Error), expect.any(String));

    rerender(
      <ErrorBoundary resetKey="/b">
        <Boom fail={false} />
      </ErrorBoundary>,
    );
    expect(screen.getByText("view ok")).toBeTruthy();

    rerender(
      <ErrorBoundary resetKey="/b">
        <Boom fail />
      </ErrorBoundary>,
    );
    rerender(
      <ErrorBoundary resetKey="/b">
        <Boom fail={false} />
      </ErrorBoundary>,
    );
    expect(screen.getByText("This screen hit an error")).toBeTruthy();
    fireEvent.click(screen.getByText("Reload screen"));
    expect(screen.getByText("view ok")).toBeTruthy();
  });
});

describe("VaultScreen", () => {
  const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
  const submit = async (label: string) => {
    await act(async () => {
      fireEvent.click(screen.getByText(label));
    });
  };

  it("checks length, then the confirmation, before any command", async () => {
    const initVault = vi.fn(async () => true);
    useAppStore.setState({ vaultExists: false, initVault });
    render(<VaultScreen />);
    type("Master password", "abc");
    type("Confirm master password", "abc");
    await submit("Create vault");
    expect(screen.getByRole("alert").textContent).toBe("Master password must be at least 4 characters.");
    type("Master password", "abcd");
    await submit("Create vault");
    expect(screen.getByRole("alert").textContent).toBe("Passwords do not match.");
    expect(initVault).not.toHaveBeenCalled();
  });

  it("a wrong password keeps the busy state for at least 500 ms and says so", async () => {
    let resolved = 0;
    const unlock = vi.fn(async () => {
      resolved = performance.now();
      return false;
    });
    useAppStore.setState({ vaultExists: true, unlock });
    render(<VaultScreen />);
    expect(screen.queryByLabelText("Confirm master password")).toBeNull();
    type("Master password", "abcd");
    const started = performance.now();
    await submit("Unlock");
    expect(screen.getByText("Deriving key…")).toBeTruthy();
    await screen.findByText("Incorrect master password.", undefined, { timeout: 3000 });
    expect(performance.now() - started).toBeGreaterThanOrEqual(500);
    expect(resolved).toBeGreaterThan(0);
    expect(unlock).toHaveBeenCalledWith("abcd");
    expect((screen.getByLabelText("Master password") as HTMLInputElement).value).toBe("abcd");
  });
});

describe("OnboardingScreen", () => {
  it("starts the fields over when the suggestions change and trims what it sends", async () => {
    const { OnboardingScreen } = await import("../../src/screens/OnboardingScreen");
    const create = vi.fn(async () => true);
    const status = { needsOnboarding: true, reason: null, suggestedName: "Personal", suggestedRootPath: "/h/Tessak/Personal", legacyRootPath: "/d" };
    useAppStore.setState({ workspaceOnboarding: status, completeWorkspaceOnboardingCreate: create });
    render(<OnboardingScreen />);
    const folder = screen.getByLabelText("Workspace folder") as HTMLInputElement;
    const name = screen.getByLabelText("Workspace name") as HTMLInputElement;
    fireEvent.change(folder, { target: { value: "   " } });
    expect((screen.getByText("Use this workspace") as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(name, { target: { value: "edited" } });
    await act(async () => {
      useAppStore.setState({
        workspaceOnboarding: { ...status, reason: "missing_workspace_root", suggestedRootPath: "/h/Other" },
      });
    });
    expect(folder.value).toBe("/h/Other");
    expect(name.value).toBe("Personal");
    expect(screen.getByText("The active workspace folder is missing")).toBeTruthy();
    fireEvent.change(name, { target: { value: "   " } });
    fireEvent.change(folder, { target: { value: "  /h/Ops  " } });
    await act(async () => {
      fireEvent.click(screen.getByText("Use this workspace"));
    });
    expect(create).toHaveBeenCalledWith("Personal", "/h/Ops");
  });
});
