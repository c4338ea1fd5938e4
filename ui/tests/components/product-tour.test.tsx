import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, describe, expect, it } from "vitest";

import type { WorkspaceInfo } from "../../src/lib/types";
import ProductTour from "../../src/screens/ProductTour";
import { useAppStore } from "../../src/stores/appStore";

afterEach(() => {
  cleanup();
  localStorage.clear();
});

describe("ProductTour", () => {
  it("waits for the workspace, and a skip stays skipped once it is known", async () => {
    useAppStore.setState({ workspaceInfo: null });
    render(
      <MemoryRouter>
        <ProductTour />
      </MemoryRouter>,
    );
    // Unlocked, but the workspace's details are still loading: no welcome to skip yet.
    expect(screen.queryByTestId("tour-welcome")).toBeNull();

    await act(async () => {
      useAppStore.setState({ workspaceInfo: { id: "ws-1", name: "Personal" } as WorkspaceInfo });
    });
    expect(screen.getByTestId("tour-welcome")).toBeTruthy();
    await act(async () => {
      fireEvent.click(screen.getByText("Skip for now"));
    });
    expect(screen.queryByTestId("tour-welcome")).toBeNull();

    // The details load again (a refresh after unlock): the skip holds.
    await act(async () => {
      useAppStore.setState({ workspaceInfo: { id: "ws-1", name: "Personal" } as WorkspaceInfo });
    });
    expect(screen.queryByTestId("tour-welcome")).toBeNull();
  });
});
