import { afterEach, describe, expect, it, vi } from "vitest";

import { showLeftOutNotice } from "../../src/hooks/useLeftOutNotices";
import { toastLifetimeMs } from "../../src/stores/app/model";
import { useAppStore } from "../../src/stores/appStore";

const notice = (description: string) => ({
  title: "Left out of runbook search",
  description,
  files: ["Runbooks/big.md"],
  moreFiles: 0,
});

describe("left-out notices", () => {
  afterEach(() => {
    vi.useRealTimers();
    useAppStore.setState({ toasts: [] });
  });

  it("shows a notice once while it still shows, again once it has gone, and a different one beside it", () => {
    vi.useFakeTimers();
    const shown = () => useAppStore.getState().toasts.map((toast) => [toast.title, toast.description]);

    showLeftOutNotice(notice("1 runbook larger than 2 MiB: Runbooks/big.md"));
    showLeftOutNotice(notice("1 runbook larger than 2 MiB: Runbooks/big.md"));
    expect(shown()).toEqual([["Left out of runbook search", "1 runbook larger than 2 MiB: Runbooks/big.md"]]);

    showLeftOutNotice(notice("2 runbooks larger than 2 MiB: Runbooks/big.md, Runbooks/bigger.md"));
    expect(shown()).toHaveLength(2);

    vi.advanceTimersByTime(toastLifetimeMs + 1);
    expect(shown()).toEqual([]);
    showLeftOutNotice(notice("1 runbook larger than 2 MiB: Runbooks/big.md"));
    expect(shown()).toHaveLength(1);
  });
});
