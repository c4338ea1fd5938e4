import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { AssistantPanel } from "../../src/assistant/AssistantPanel";
import { initialAgent } from "../../src/assistant/agent";
import { AutoDocDialog } from "../../src/autodoc/AutoDocDialog";
import { apiBridge } from "../../src/lib/api";
import { chosenProfileId } from "../../src/lib/profiles";
import { defaultProfile, defaultSettings, type ModelProfile } from "../../src/lib/settings";
import type { TerminalSession } from "../../src/lib/types";
import { initialAppState, useAppStore } from "../../src/stores/appStore";
import { useRecordingStore } from "../../src/stores/recordingStore";

vi.mock("../../src/lib/api", () => import("../support/mockApi"));

// The built-in profile stays in the list (unconfigured), and the user's own profile is starred:
// the state of every workspace where the user added a profile and made it the default.
const fake: ModelProfile = { id: "mp-fake0001", name: "Fake model", provider: "openai_compatible", model: "fake-1", baseUrl: "http://127.0.0.1:9/v1", secretId: "" };
const starred = (activeProfileId: string) => ({
  ...defaultSettings,
  autoDoc: { ...defaultSettings.autoDoc, profiles: [defaultProfile, fake], activeProfileId },
});
const session: TerminalSession = { id: "sess-1", kind: "local", title: "Local", status: "connected", createdAt: "", lastActivityAt: "" };

const pristine = useAppStore.getState();
beforeEach(() => {
  useAppStore.setState({ ...pristine, ...initialAppState(), hasUnlocked: true, locked: false });
  useRecordingStore.getState().reset();
});
afterEach(cleanup);

// The stored settings arrive after the views have mounted, as they do after an unlock.
const hydrate = (activeProfileId: string) => act(() => useAppStore.setState({ settings: starred(activeProfileId) }));

function Assistant() {
  const [agent, setAgent] = useState(initialAgent());
  return <AssistantPanel session={session} agent={agent} onChange={(update) => setAgent(update)} />;
}

const profileSelect = () => screen.getByLabelText<HTMLSelectElement>("Model profile for this request");

async function ask(question: string) {
  fireEvent.change(screen.getByPlaceholderText("Problem for AI..."), { target: { value: question } });
  await act(async () => {
    fireEvent.click(screen.getByText("Ask AI"));
  });
}

describe("the profile a view asks with", () => {
  it.each([
    ["nothing picked", null, "b", "b"],
    ["a picked profile that exists", "a", "b", "a"],
    ["a picked profile that went away", "gone", "b", "b"],
    ["a default that names no profile", null, "gone", "a"],
  ])("%s", (_case, picked, activeProfileId, expected) => {
    const profiles = [{ ...fake, id: "a" }, { ...fake, id: "b" }];
    expect(chosenProfileId({ ...defaultSettings.autoDoc, profiles, activeProfileId }, picked)).toBe(expected);
  });

  it("the assistant starts at the starred profile stored after it mounted, and follows the setting until the user picks", async () => {
    vi.mocked(apiBridge.terminalAiAsk).mockResolvedValue("Try `uptime`.");
    render(
      <MemoryRouter>
        <Assistant />
      </MemoryRouter>,
    );
    hydrate(fake.id);
    expect(profileSelect().value).toBe(fake.id);
    await ask("why is it slow");
    expect(apiBridge.terminalAiAsk).toHaveBeenCalledTimes(1);
    expect(vi.mocked(apiBridge.terminalAiAsk).mock.calls[0][0]).toEqual({ kind: "openai_compatible", model: "fake-1", baseUrl: fake.baseUrl });

    // Starring the built-in profile in Settings moves the assistant with it.
    hydrate("default");
    expect(profileSelect().value).toBe("default");
    await ask("and now");
    expect(apiBridge.terminalAiAsk).toHaveBeenCalledTimes(1);
    expect(useAppStore.getState().toasts.map((toast) => toast.title)).toContain("AI provider is not configured");

    // A profile picked on the fly stays picked whatever the default does next.
    fireEvent.change(profileSelect(), { target: { value: fake.id } });
    hydrate("default");
    expect(profileSelect().value).toBe(fake.id);
  });

  it("Auto-Documentation starts at the starred profile stored after it mounted", () => {
    render(
      <MemoryRouter>
        <AutoDocDialog open onOpenChange={() => {}} session={session} onStartManualSelect={() => {}} onClearManualSteps={() => {}} />
      </MemoryRouter>,
    );
    hydrate(fake.id);
    expect(screen.queryByText(/This model profile isn't configured/)).toBeNull();
    expect(screen.getByText("Start recording").closest("button")?.disabled).toBe(false);
    const model = screen.getByText("Model").parentElement!.querySelector("select")!;
    expect(model.value).toBe(fake.id);

    hydrate("default");
    expect(screen.getByText(/This model profile isn't configured/)).toBeTruthy();
    fireEvent.change(model, { target: { value: fake.id } });
    expect(screen.queryByText(/This model profile isn't configured/)).toBeNull();
  });

  it("a workspace without the built-in profile starts both views at its starred one", () => {
    const second: ModelProfile = { ...fake, id: "mp-second01", name: "Second", baseUrl: "" };
    const settings = { ...defaultSettings, autoDoc: { ...defaultSettings.autoDoc, profiles: [second, fake], activeProfileId: fake.id } };
    render(
      <MemoryRouter>
        <Assistant />
        <AutoDocDialog open onOpenChange={() => {}} session={session} onStartManualSelect={() => {}} onClearManualSteps={() => {}} />
      </MemoryRouter>,
    );
    act(() => useAppStore.setState({ settings }));
    expect(profileSelect().value).toBe(fake.id);
    expect(screen.getByText("Model").parentElement!.querySelector("select")!.value).toBe(fake.id);
    expect(screen.getByText("Start recording").closest("button")?.disabled).toBe(false);
  });
});
