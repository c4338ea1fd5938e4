// Notes that runbook search, related runbooks or the note links left out unread for their size,
// and links past the most that note links answer, as the back end tells them
// ("notes://left-out"), shown as a toast wherever the page is: the assistant searches runbooks
// too. A search runs at every pause in typing, so a notice is not stacked again while the same
// one still shows.
import { useEffect } from "react";

import { isDesktopShell, listenEvent } from "../lib/bridge";
import { useAppStore } from "../stores/appStore";

export interface LeftOutNotice {
  title: string;
  description: string;
  // The files the description names; `moreFiles` counts the others.
  files: string[];
  moreFiles: number;
}

export function showLeftOutNotice({ title, description }: LeftOutNotice) {
  const { toasts, toast } = useAppStore.getState();
  if (toasts.some((shown) => shown.title === title && shown.description === description)) return;
  toast({ title, description });
}

export function useLeftOutNotices() {
  useEffect(() => {
    if (!isDesktopShell) return;
    let gone = false;
    let unlisten: (() => void) | undefined;
    void listenEvent<LeftOutNotice>("notes://left-out", showLeftOutNotice).then((stop) => {
      if (gone) stop();
      else unlisten = stop;
    });
    return () => {
      gone = true;
      unlisten?.();
    };
  }, []);
}
