import { useState } from "react";

import { ModeSwitch, type PageMode } from "./ModeSwitch";
import { NotesMode } from "./NotesMode";
import { useNotesVault } from "./useNotesVault";

// The notes state lives here, above the modes, so a pending save survives a switch to the
// graph or diagram mode.
export function NotebookPage() {
  const vault = useNotesVault();
  const [mode, setMode] = useState<PageMode>("notes");
  const modeSwitch = <ModeSwitch mode={mode} onChange={setMode} />;
  return (
    <div data-testid="notebook-page" className="h-full">
      <div className={mode === "notes" ? "h-full" : "hidden"}>
        <NotesMode vault={vault} modeSwitch={modeSwitch} />
      </div>
    </div>
  );
}
