import { Bot, ChevronDown, ChevronUp, Loader2, RotateCcw, Square, Trash2 } from "lucide-react";
import { useRef } from "react";
import { useNavigate } from "react-router";

import { Button } from "../components/ui/button";
import { apiBridge } from "../lib/api";
import { errorText } from "../lib/describeError";
import { isProfileConfigured, profileById, toProviderConfig } from "../lib/profiles";
import { useProfileChoice } from "../hooks/useProfileChoice";
import type { RunbookHit, TerminalSession } from "../lib/types";
import { cn } from "../lib/utils";
import { useAppStore } from "../stores/appStore";
import { useTokenUsageStore } from "../stores/tokenUsageStore";
import { clampPanelHeight, type AssistantAgent, type AssistantMessage } from "./agent";
import {
  buildAssistantRequest,
  estimateAssistantTokens,
  estimateTextTokens,
  memoryHits,
  newRequestId,
  retryConversation,
} from "./request";

export interface AssistantPanelProps {
  session: TerminalSession;
  agent: AssistantAgent;
  onChange: (update: (agent: AssistantAgent) => AssistantAgent) => void;
  merged?: boolean;
  mergedLabel?: string;
  ownerChoices?: { id: string; title: string }[];
  ownerId?: string;
  onOwnerChange?: (id: string) => void;
}

export const profileLabel = (profile: { name: string; model: string }) => profile.name || profile.model || "Untitled";

export function AssistantPanel({ session, agent, onChange, merged, mergedLabel, ownerChoices, ownerId, onOwnerChange }: AssistantPanelProps) {
  const autoDoc = useAppStore((state) => state.settings.autoDoc);
  const responseLength = useAppStore((state) => state.settings.terminal.aiResponseLength);
  const navigate = useNavigate();
  const [profileId, setProfileId] = useProfileChoice(autoDoc);
  const requestNumber = useRef(0);
  const runningRequest = useRef<string | null>(null);
  const drag = useRef<{ startY: number; startHeight: number } | null>(null);

  const ask = async (question: string, messages: AssistantMessage[]) => {
    const state = useAppStore.getState();
    const profile = profileById(state.settings.autoDoc, profileId);
    if (!profile || !isProfileConfigured(profile)) {
      state.toast({ title: "AI provider is not configured", description: "Add a model profile with an API key in Settings.", variant: "error" });
      return;
    }
    requestNumber.current += 1;
    const number = requestNumber.current;
    const requestId = newRequestId(number);
    runningRequest.current = requestId;
    onChange((current) => ({ ...current, open: true, draft: "", messages, loading: true, error: null, similar: undefined }));

    let hits: RunbookHit[] = [];
    try {
      const notesFolderPath = state.settings.notes.vaultPath;
      const root = await apiBridge.notesRoot(notesFolderPath ? notesFolderPath : null);
      hits = memoryHits(await apiBridge.runbooksSearch(root, state.settings.autoDoc.vaultFolder, question));
    } catch {
      hits = []; // memory is a help, never a reason to fail the question
    }
    if (requestNumber.current !== number) return;
    onChange((current) => ({ ...current, similar: hits }));

    const request = buildAssistantRequest({
      sessionTitle: session.title,
      sessionKind: session.kind,
      question,
      responseLength: useAppStore.getState().settings.terminal.aiResponseLength,
      messages,
      requestId,
      hits,
    });
    const started = performance.now();
    try {
      const answer = await apiBridge.terminalAiAsk(toProviderConfig(profile), profile.secretId, request);
      if (requestNumber.current !== number) return;
      runningRequest.current = null;
      const content = typeof answer === "string" ? answer.trim() : "";
      useTokenUsageStore.getState().recordRequest({
        service: "ai_assistant",
        provider: profile.provider,
        model: profile.model,
        sessionKind: session.kind,
        sessionTitle: session.title,
        responseLength: request.responseLength,
        inputTokens: estimateAssistantTokens(request),
        outputTokens: estimateTextTokens(typeof answer === "string" ? answer : ""),
        durationMs: Math.round(performance.now() - started),
      });
      onChange((current) => ({
        ...current,
        loading: false,
        messages: [...current.messages, { role: "assistant", content: content === "" ? "(empty response)" : content }],
      }));
    } catch (error) {
      if (requestNumber.current !== number) return;
      runningRequest.current = null;
      const text = errorText(error);
      onChange((current) => ({ ...current, loading: false, error: text }));
      useAppStore.getState().toast({ title: "AI request failed", description: text, variant: "error" });
    }
  };

  const send = () => {
    const question = agent.draft.trim();
    if (question === "" || agent.loading) return;
    void ask(question, [...agent.messages, { role: "user", content: question }]);
  };

  const stop = () => {
    if (!agent.loading) return;
    requestNumber.current += 1;
    const id = runningRequest.current;
    runningRequest.current = null;
    if (id) apiBridge.terminalAiCancel(id).catch(() => {});
    onChange((current) => ({ ...current, loading: false, error: "Request stopped." }));
  };

  const retry = () => {
    if (agent.loading) return;
    const again = retryConversation(agent.messages);
    if (again) void ask(again.question, again.messages);
  };

  const hasUserMessage = agent.messages.some((message) => message.role === "user");
  const title = merged ? mergedLabel || "Shared split agent" : session.title;

  return (
    <div data-testid="assistant-panel" className="shrink-0 border-t border-border bg-card/60">
      {agent.open && (
        <div className="flex flex-col" style={{ height: agent.panelHeight }}>
          <div
            role="separator"
            aria-label="Drag to resize the assistant"
            title="Drag to resize the assistant"
            className="h-1.5 shrink-0 cursor-row-resize bg-border/40 hover:bg-primary/40"
            onPointerDown={(event) => {
              drag.current = { startY: event.clientY, startHeight: agent.panelHeight };
              event.currentTarget.setPointerCapture(event.pointerId);
            }}
            onPointerMove={(event) => {
              const start = drag.current;
              if (!start) return;
              const height = clampPanelHeight(start.startHeight + start.startY - event.clientY);
              onChange((current) => ({ ...current, panelHeight: height }));
            }}
            onPointerUp={() => {
              drag.current = null;
            }}
          />
          <div className="flex items-center justify-between px-3 py-1 text-xs font-medium">
            <span className="truncate">{title}</span>
            {agent.messages.length > 0 && (
              <button
                type="button"
                aria-label="Clear AI chat"
                title="Clear AI chat"
                className="rounded p-1 hover:bg-accent"
                onClick={() => onChange((current) => ({ ...current, messages: [], error: null, similar: undefined }))}
              >
                <Trash2 className="h-3.5 w-3.5" />
              </button>
            )}
          </div>
          <div className="min-h-0 flex-1 space-y-2 overflow-y-auto px-3 pb-2 text-xs" data-testid="assistant-messages">
            {agent.messages.length === 0 ? (
              <p className="text-muted-foreground">Describe the problem and the assistant will suggest next terminal commands.</p>
            ) : (
              agent.messages.map((message, index) => (
                <div
                  key={index}
                  data-role={message.role}
                  className={cn(
                    "whitespace-pre-wrap rounded-md px-2 py-1.5",
                    message.role === "user" ? "ml-8 bg-primary/15" : "mr-8 bg-muted",
                  )}
                >
                  {message.content}
                </div>
              ))
            )}
            {agent.loading && (
              <div className="flex items-center gap-2 text-muted-foreground">
                <Loader2 className="h-3.5 w-3.5 animate-spin" /> Thinking
              </div>
            )}
            {agent.similar && agent.similar.length > 0 && (
              <div data-testid="similar-incidents" className="rounded-md border border-border p-2">
                <div className="mb-1 font-medium">Similar past incidents</div>
                {agent.similar.map((hit) => (
                  <button
                    key={hit.id}
                    type="button"
                    title={`Open runbook: ${String(hit.relPath ?? "")}`}
                    className="block w-full truncate text-left hover:underline"
                    onClick={() => navigate("/runbooks", { state: { openId: hit.id } })}
                  >
                    {hit.title} {typeof hit.date === "string" ? hit.date.slice(0, 10) : ""}
                  </button>
                ))}
              </div>
            )}
            {agent.error && (
              <div data-testid="assistant-error" data-toast-clear className="flex items-center gap-2 text-destructive">
                <span>{agent.error}</span>
                {hasUserMessage && (
                  <button type="button" title="Retry the last request" className="inline-flex items-center gap-1 underline" onClick={retry}>
                    <RotateCcw className="h-3 w-3" /> Retry
                  </button>
                )}
              </div>
            )}
          </div>
        </div>
      )}
      <div data-toast-clear className="flex items-center gap-2 px-2 py-1.5">
        <button
          type="button"
          className="inline-flex items-center gap-1 rounded px-1.5 py-1 text-xs hover:bg-accent"
          onClick={() => onChange((current) => ({ ...current, open: !current.open }))}
        >
          <Bot className="h-3.5 w-3.5" />
          {agent.open ? "Hide AI assistant" : "Show AI assistant"}
          {agent.open ? <ChevronDown className="h-3 w-3" /> : <ChevronUp className="h-3 w-3" />}
        </button>
        {autoDoc.profiles.length > 1 && (
          <select
            aria-label="Model profile for this request"
            title="Model profile for this request"
            className="h-7 rounded border border-input bg-transparent px-1 text-xs"
            value={profileId}
            onChange={(event) => setProfileId(event.target.value)}
          >
            {autoDoc.profiles.map((profile) => (
              <option key={profile.id} value={profile.id}>
                {profileLabel(profile)}
              </option>
            ))}
          </select>
        )}
        {merged &&
          ownerChoices?.map((choice) => (
            <button
              key={choice.id}
              type="button"
              aria-pressed={choice.id === ownerId}
              className={cn("rounded px-1.5 py-1 text-xs", choice.id === ownerId ? "bg-primary/20" : "hover:bg-accent")}
              onClick={() => onOwnerChange?.(choice.id)}
            >
              {`Use ${choice.title} AI assistant`}
            </button>
          ))}
        <input
          value={agent.draft}
          placeholder="Problem for AI..."
          disabled={agent.loading}
          className="h-7 min-w-0 flex-1 rounded border border-input bg-transparent px-2 text-xs outline-none disabled:opacity-50"
          onChange={(event) => {
            const draft = event.target.value;
            onChange((current) => ({ ...current, draft }));
          }}
          onKeyDown={(event) => {
            if (event.key === "Enter") {
              event.preventDefault();
              send();
            }
          }}
        />
        <span className="rounded bg-muted px-1.5 py-0.5 text-[10px] font-semibold">{responseLength.toUpperCase()}</span>
        {agent.loading ? (
          <Button size="sm" variant="outline" onClick={stop}>
            <Square className="h-3 w-3" /> Stop request
          </Button>
        ) : (
          <Button size="sm" disabled={agent.draft.trim() === ""} onClick={send}>
            Ask AI
          </Button>
        )}
      </div>
    </div>
  );
}
