import { useEffect, useRef, useState } from "react";

import { DiagramMode, GraphMode, type LeaveGuard } from "../canvases/CanvasModes";
import { ModeSwitch, type PageMode } from "./ModeSwitch";
import { NotesMode } from "./NotesMode";
import { parentFolder } from "./tree";
import { useNotesFolder } from "./useNotesFolder";

// The notes state lives here, above the modes, so a pending save survives a switch to the
// graph or diagram mode. A canvas mode is left only once its document is saved.
export function NotebookPage() {
  const notesFolder = useNotesFolder();
  const [mode, setModeState] = useState<PageMode>("notes");
  const [folderRequest, setFolderRequest] = useState<{ folder: string; nonce: number } | null>(null);
  const leaveGuard: LeaveGuard = useRef(null);

  const setMode = async (next: PageMode) => {
    if (next === mode) return;
    if (mode !== "notes" && leaveGuard.current && !(await leaveGuard.current())) return;
    leaveGuard.current = null;
    setModeState(next);
  };

  // Leaving the page writes a pending canvas change too.
  useEffect(
    () => () => {
      void leaveGuard.current?.();
    },
    [],
  );

  const openNote = async (path: string) => {
    await setMode("notes");
    setFolderRequest({ folder: parentFolder(path), nonce: Date.now() });
    await notesFolder.selectNote(path);
  };

  const modeSwitch = <ModeSwitch mode={mode} onChange={(next) => void setMode(next)} />;
  return (
    <div data-testid="notebook-page" className="h-full">
      <div className={mode === "notes" ? "h-full" : "hidden"}>
        <NotesMode notesFolder={notesFolder} modeSwitch={modeSwitch} folderRequest={folderRequest} />
      </div>
      {mode === "graph" && (
        <GraphMode root={notesFolder.root} tree={notesFolder.tree} modeSwitch={modeSwitch} openNote={(path) => void openNote(path)} leaveGuard={leaveGuard} />
      )}
      {mode === "diagram" && <DiagramMode root={notesFolder.root} modeSwitch={modeSwitch} leaveGuard={leaveGuard} />}
    </div>
  );
}
