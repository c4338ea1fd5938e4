// What a pane tells the recording store about its own session: each command entered starts a
// step, output is added to it without its escape sequences, and the session's end stops the
// recording. Nothing happens while another session, or none, is being recorded.
import { useMemo } from "react";

import { stripAnsi } from "../lib/ansi";
import { useRecordingStore } from "../stores/recordingStore";

export interface SessionRecording {
  commandEntered(command: string): void;
  output(data: string): void;
  exited(): void;
}

export function sessionRecording(sessionId: string): SessionRecording {
  const recordingThis = () => {
    const recording = useRecordingStore.getState();
    return recording.recording && recording.sessionId === sessionId ? recording : null;
  };
  return {
    commandEntered: (command) => recordingThis()?.beginStep(command),
    output: (data) => recordingThis()?.appendOutput(stripAnsi(data)),
    exited: () => useRecordingStore.getState().stopRecordingFor(sessionId, "session_exited"),
  };
}

export function useSessionRecording(sessionId: string): SessionRecording {
  return useMemo(() => sessionRecording(sessionId), [sessionId]);
}
