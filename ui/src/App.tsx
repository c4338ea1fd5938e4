import { useEffect, useState } from "react";

import logo from "./assets/logo.png";
import { invokeCommand, isDesktopShell } from "./lib/bridge";

type Line = { state: "loading" } | { state: "ok"; text: string } | { state: "error"; text: string };

interface WorkspaceName {
  name: string;
}

// Until the views arrive, the window shows where it stands with the back end: the name of
// the active workspace.
async function statusText(): Promise<string> {
  const info = await invokeCommand<WorkspaceName>("workspace_info", { notesVaultPath: null });
  return `Workspace: ${info.name}`;
}

export default function App() {
  const [line, setLine] = useState<Line>({ state: "loading" });

  useEffect(() => {
    let live = true;
    statusText().then(
      (text) => live && setLine({ state: "ok", text }),
      (error: unknown) => live && setLine({ state: "error", text: String(error) }),
    );
    return () => {
      live = false;
    };
  }, []);

  return (
    <main className="flex h-full flex-col items-center justify-center gap-6 animate-fade-in">
      <div className="drag-region flex items-center gap-3">
        <img src={logo} alt="" width={48} height={48} className="rounded-lg" />
        <h1 className="text-2xl font-semibold tracking-tight">Tessak</h1>
      </div>
      <p
        id="status-line"
        data-state={line.state}
        className={
          line.state === "error"
            ? "rounded-lg border border-destructive/40 bg-destructive/10 px-4 py-2 text-sm text-destructive"
            : "rounded-lg border bg-card/80 px-4 py-2 font-mono text-sm text-muted-foreground"
        }
      >
        {line.state === "loading"
          ? isDesktopShell
            ? "Connecting to the back end…"
            : "Not running in the Tessak desktop app"
          : line.text}
      </p>
    </main>
  );
}
