import { BookOpenText, Brain, Circle, Columns2, Plus, Radio, Square } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { initialAgent, type AssistantAgent } from "../assistant/agent";
import { AssistantPanel } from "../assistant/AssistantPanel";
import { SessionMemoryPanel } from "../assistant/SessionMemoryPanel";
import { AutoDocDialog } from "../autodoc/AutoDocDialog";
import { Button } from "../components/ui/button";
import { activeProfile, isProfileConfigured } from "../lib/profiles";
import type { TerminalSession } from "../lib/types";
import { cn, isMacPlatform } from "../lib/utils";
import { useAppStore } from "../stores/appStore";
import { useRecordingStore } from "../stores/recordingStore";
import { keyboardBackToTerminal, returnKeyboardToTerminal } from "./focus";
import { TabStrip } from "./TabStrip";
import { TerminalPane } from "./TerminalPane";
import { useCommandTicks } from "./useCommandTicks";
import { resizerWidth, useSplitPanes } from "./useSplitPanes";
import { useTerminalShortcuts } from "./useTerminalShortcuts";
import { splitButtonTitle } from "./workspaceRules";

const wideWindow = 1280;

export function quickRecordingTitle(title: string, now: Date = new Date()): string {
  return `${title} — ${now.toLocaleString()}`;
}

function useWindowWidth() {
  const [width, setWidth] = useState(() => window.innerWidth);
  useEffect(() => {
    const onResize = () => setWidth(window.innerWidth);
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return width;
}

// `shown`: the terminal page is the one on screen; off it the panes stay alive but unseen, and
// coming back counts as showing them again (they measure and take the focus).
export function TerminalWorkspace({ shown = true }: { shown?: boolean }) {
  // A session list that started over (a workspace change) gets new panes, tabs and assistant
  // states even where an id comes back, since the shells behind the old ones are gone.
  const generation = useAppStore((state) => state.sessionsGeneration);
  return <Workspace key={generation} shown={shown} />;
}

function Workspace({ shown }: { shown: boolean }) {
  const sessions = useAppStore((state) => state.sessions);
  const activeSessionId = useAppStore((state) => state.activeSessionId);
  const closeSession = useAppStore((state) => state.closeSession);
  const setActiveSession = useAppStore((state) => state.setActiveSession);
  const autoDoc = useAppStore((state) => state.settings.autoDoc);
  const aiAssistantEnabled = useAppStore((state) => state.settings.terminal.aiAssistantEnabled);
  const recording = useRecordingStore((state) => state.recording);
  const recordingSessionId = useRecordingStore((state) => state.sessionId);
  const recordedSteps = useRecordingStore((state) => state.steps);
  const recordedCurrent = useRecordingStore((state) => state.current);

  const mac = useMemo(() => isMacPlatform(), []);
  const sessionIds = useMemo(() => sessions.map((session) => session.id), [sessions]);
  const active: TerminalSession | null = sessions.find((session) => session.id === activeSessionId) ?? sessions[0] ?? null;
  const activeId = active?.id ?? null;

  const [findOpen, setFindOpen] = useState(false);
  const [autoDocOpen, setAutoDocOpen] = useState(false);
  const [memoryOpen, setMemoryOpen] = useState(() => window.innerWidth >= wideWindow);
  const [agents, setAgents] = useState<Record<string, AssistantAgent>>({});
  const windowWidth = useWindowWidth();

  const panes = useSplitPanes({ sessionIds, activeId, setActiveSession });
  const { tabOrder, livePairs, pairingId, activePair, ratio, paneStyle, gridRef, resizeFromPointer } = panes;
  const ticks = useCommandTicks({ sessionIds, sessions, active, setActiveSession, setAutoDocOpen });
  const { tickingId, ticked, tickingSession, manualSteps, dialogSession, startTicking, endTicking, generateFromTicks, onRetroToggle } = ticks;

  // The find bar belongs to the active pane; another session takes it away.
  useEffect(() => setFindOpen(false), [activeId]);

  const openLocal = useCallback(() => useAppStore.getState().openSession("local", "Local"), []);

  const rootRef = useRef<HTMLDivElement>(null);
  // Unlocking removes the vault overlay together with the field that had the keyboard; on the
  // terminal page typing goes on into the terminal.
  const locked = useAppStore((state) => state.locked);
  useEffect(() => {
    if (shown && !locked) returnKeyboardToTerminal(rootRef.current, null);
  }, [shown, locked]);
  // Runs a toolbar action that leaves the keyboard where it belongs: with the active terminal.
  const thenType = (action: () => void) => (event: React.MouseEvent<HTMLElement>) => {
    const from = event.currentTarget;
    action();
    returnKeyboardToTerminal(rootRef.current, from);
  };

  const openFind = useCallback(() => setFindOpen(true), []);
  useTerminalShortcuts(openLocal, openFind);

  const agentOf = (id: string) => agents[id] ?? initialAgent();
  const updateAgent = useCallback(
    (id: string) => (update: (agent: AssistantAgent) => AssistantAgent) =>
      setAgents((previous) => ({ ...previous, [id]: update(previous[id] ?? initialAgent()) })),
    [],
  );

  const providerReady = isProfileConfigured(activeProfile(autoDoc));
  const recordingHere = recording && active !== null && recordingSessionId === active.id;
  const recordingElsewhere = recording && !recordingHere;

  // A session whose process is gone has nothing left to capture: it counts as no session.
  const activeLive = active !== null && active.status !== "ended";
  const startQuickRecording = () => {
    if (!active || !activeLive) return;
    ticks.dropManual();
    useRecordingStore
      .getState()
      .start(active.id, quickRecordingTitle(active.title), active.kind, useAppStore.getState().settings.autoDoc.defaultMode);
  };
  const quickRecord = () => {
    if (recordingHere) {
      useRecordingStore.getState().stop("manual");
      setAutoDocOpen(true);
    } else startQuickRecording();
  };
  // From the toolbar, a started recording goes on with typing; a stopped one opens the dialog.
  const quickRecordFromToolbar = (event: React.MouseEvent<HTMLElement>) =>
    recordingHere ? quickRecord() : thenType(startQuickRecording)(event);
  const openAutoDoc = () => {
    if (!active) return;
    if (recordingHere) useRecordingStore.getState().stop("manual");
    setAutoDocOpen(true);
  };
  const quickRecordTitle = recordingHere
    ? "Stop quick recording and open Auto-Documentation"
    : recordingElsewhere
      ? "Recording is already running in another terminal"
      : !providerReady
        ? "Configure Auto-Documentation provider before recording"
        : `Quick record with default ${autoDoc.defaultMode} mode`;
  const quickRecordDisabled = !active || (!recordingHere && (!activeLive || recordingElsewhere || !providerReady));

  const overlayMemory = windowWidth < wideWindow;
  const shownSteps = recordingSessionId !== null && active && recordingSessionId === active.id ? recordedSteps : [];
  const shownCurrent = recordingHere ? recordedCurrent : null;
  const owner = activePair ? (sessions.find((session) => session.id === activePair.aiOwnerId) ?? null) : null;

  return (
    <div ref={rootRef} className="flex h-full min-h-0 flex-col" data-testid="terminal-workspace">
      <div className="flex items-center gap-2 border-b border-border px-2">
        <TabStrip
          sessions={sessions}
          order={tabOrder}
          pairs={livePairs}
          activeId={activeId}
          pairingId={pairingId}
          mac={mac}
          onClickTab={panes.clickTab}
          onClose={closeSession}
          onOrderChange={panes.setOrder}
          onPair={panes.pair}
        />
        <button
          type="button"
          aria-label="New local terminal"
          title="New local terminal"
          className="rounded p-1.5 hover:bg-accent"
          onClick={thenType(openLocal)}
        >
          <Plus className="h-4 w-4" />
        </button>
        <div className="ml-auto flex items-center gap-1">
          <button
            type="button"
            aria-controls="session-memory-panel"
            aria-expanded={memoryOpen}
            aria-label={memoryOpen ? "Hide session memory" : "Show session memory"}
            title={memoryOpen ? "Hide session memory" : "Show session memory"}
            className={cn("rounded p-1.5 hover:bg-accent", memoryOpen && "bg-accent")}
            onClick={() => setMemoryOpen((open) => !open)}
          >
            <Brain className="h-4 w-4" />
          </button>
          <button
            type="button"
            aria-label={quickRecordTitle}
            title={quickRecordTitle}
            disabled={quickRecordDisabled}
            className="rounded p-1.5 hover:bg-accent disabled:opacity-40"
            onClick={quickRecordFromToolbar}
          >
            {recordingHere ? <Square className="h-4 w-4 text-destructive" /> : <Radio className="h-4 w-4" />}
          </button>
          <button
            type="button"
            aria-label="Auto-Documentation — summarize this session into a Runbook"
            title="Auto-Documentation — summarize this session into a Runbook"
            disabled={!active}
            className="relative rounded p-1.5 hover:bg-accent disabled:opacity-40"
            onClick={openAutoDoc}
          >
            <BookOpenText className="h-4 w-4" />
            {recordingHere && <Circle className="absolute right-0.5 top-0.5 h-2 w-2 animate-pulse fill-destructive text-destructive" />}
          </button>
          <button
            type="button"
            aria-label={activePair ? "Unsplit current tab" : splitButtonTitle(mac)}
            title={activePair ? "Unsplit current tab" : splitButtonTitle(mac)}
            disabled={sessions.length < 2}
            className={cn("rounded p-1.5 hover:bg-accent disabled:opacity-40", activePair && "bg-accent")}
            onClick={thenType(panes.split)}
          >
            <Columns2 className="h-4 w-4" />
          </button>
        </div>
      </div>
      {tickingSession && (
        <div data-testid="ticking-bar" className="flex items-center gap-3 border-b border-border bg-primary/10 px-3 py-1.5 text-xs">
          <span className="font-medium">{`Select commands from ${tickingSession.title}`}</span>
          <span className="text-muted-foreground">Tick command rows in the terminal, then generate a Runbook without starting a recording.</span>
          <span className="ml-auto">{`Selected: ${ticked.size}`}</span>
          <Button size="sm" variant="ghost" onClick={endTicking}>
            Cancel
          </Button>
          <Button size="sm" disabled={ticked.size === 0} onClick={generateFromTicks}>
            Generate
          </Button>
        </div>
      )}
      <div className="relative flex min-h-0 flex-1">
        <div className="flex min-h-0 min-w-0 flex-1 flex-col">
          <div ref={gridRef} className="relative min-h-0 flex-1">
            {sessions.length === 0 && (
              <div className="flex h-full flex-col items-center justify-center gap-3 text-sm text-muted-foreground">
                <p>No active session.</p>
                <Button size="sm" onClick={thenType(openLocal)}>
                  New terminal
                </Button>
              </div>
            )}
            {sessions.map((session) => {
              const style = paneStyle(session.id);
              const paneShown = style !== null;
              const inPair = activePair !== undefined && paneShown;
              return (
                <div
                  key={session.id}
                  className={cn(
                    "absolute inset-y-0",
                    !paneShown && "invisible pointer-events-none inset-x-0",
                    inPair && session.id === activeId && "ring-1 ring-primary/60",
                  )}
                  style={style ?? undefined}
                  aria-hidden={!paneShown}
                  onMouseDownCapture={() => {
                    if (inPair && session.id !== activeId) setActiveSession(session.id);
                  }}
                >
                  <TerminalPane
                    session={session}
                    active={session.id === activeId}
                    visible={shown && paneShown}
                    searchOpen={findOpen && session.id === activeId}
                    onCloseSearch={() => setFindOpen(false)}
                    aiAgent={agentOf(session.id)}
                    onAiAgentChange={updateAgent(session.id)}
                    showAiAssistant={!activePair}
                    retroSelectActive={tickingId === session.id}
                    retroSelectedIds={tickingId === session.id ? new Set(ticked.keys()) : undefined}
                    onRetroToggle={onRetroToggle}
                  />
                </div>
              );
            })}
            {activePair && (
              <div
                role="separator"
                aria-label="Resize terminal split"
                title="Resize terminal split"
                className="absolute inset-y-0 cursor-col-resize bg-border hover:bg-primary/50"
                style={{ left: `calc(${ratio} * (100% - ${resizerWidth}px))`, width: resizerWidth }}
                onPointerDown={(event) => event.currentTarget.setPointerCapture(event.pointerId)}
                onPointerMove={(event) => {
                  if (event.currentTarget.hasPointerCapture(event.pointerId)) resizeFromPointer(event.clientX);
                }}
                onDoubleClick={panes.resetRatio}
              />
            )}
          </div>
          {activePair && aiAssistantEnabled && owner && (
            <AssistantPanel
              session={owner}
              agent={agentOf(owner.id)}
              onChange={updateAgent(owner.id)}
              merged
              mergedLabel={`Shared split agent · ${owner.title}`}
              ownerChoices={[activePair.primaryId, activePair.secondaryId].map((id) => ({
                id,
                title: sessions.find((session) => session.id === id)?.title ?? id,
              }))}
              ownerId={owner.id}
              onOwnerChange={panes.setPairOwner}
            />
          )}
        </div>
        <SessionMemoryPanel
          session={active}
          recordingHere={recordingHere}
          recordingElsewhere={recordingElsewhere}
          providerReady={providerReady}
          steps={shownSteps}
          current={shownCurrent}
          open={memoryOpen}
          redact={autoDoc.redact}
          overlay={overlayMemory}
          onClose={() => setMemoryOpen(false)}
          onToggleRecording={quickRecord}
          onGenerate={openAutoDoc}
        />
      </div>
      <AutoDocDialog
        open={autoDocOpen}
        onOpenChange={setAutoDocOpen}
        session={dialogSession}
        manualSteps={manualSteps}
        onStartManualSelect={startTicking}
        onClearManualSteps={ticks.clearManualSteps}
        onCloseAutoFocus={(event) => {
          event.preventDefault();
          keyboardBackToTerminal(rootRef.current);
        }}
      />
    </div>
  );
}
