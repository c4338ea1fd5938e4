import { BookOpen, Brain, KeyRound, LayoutDashboard, NotebookPen, Server, ShieldCheck, TerminalSquare, X, type LucideIcon } from "lucide-react";
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { useNavigate } from "react-router";

import { Button } from "../components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "../components/ui/dialog";
import { useFocusTrap } from "../hooks/useFocusTrap";
import { isDesktopShell } from "../lib/bridge";
import { readStored, storageKeys, writeStored } from "../lib/storage";
import { cardPosition, cardWidth, spotlightRect, type Rect } from "../lib/tour";
import { cn } from "../lib/utils";
import { useAppStore } from "../stores/appStore";

export const restartTourEvent = "tessak:restart-product-tour";

// Settings restarts the tour of one workspace with this.
export function restartProductTour(workspaceId: string | null | undefined) {
  window.dispatchEvent(new CustomEvent(restartTourEvent, { detail: { workspaceId: workspaceId ?? null } }));
}

interface Stop {
  target: string;
  icon: LucideIcon;
  eyebrow: string;
  title: string;
  description: string;
}

const stops: Stop[] = [
  { target: "dashboard", icon: LayoutDashboard, eyebrow: "Your starting point", title: "See the whole workspace", description: "Dashboard brings together infrastructure health, recent activity, token usage, and the next useful action." },
  { target: "infrastructure", icon: Server, eyebrow: "Connect", title: "Map your infrastructure", description: "Add SSH hosts and Kubernetes clusters, organize environments, and open a connection without hunting for commands." },
  { target: "terminal", icon: TerminalSquare, eyebrow: "Capture", title: "Work in terminals that remember", description: "Run local, SSH, and Kubernetes sessions. Tessak can capture the useful parts and turn an incident into a reusable runbook." },
  { target: "runbooks", icon: BookOpen, eyebrow: "Remember", title: "Find the fix next time", description: "Search generated runbooks and past incidents instead of solving the same problem from scratch." },
  { target: "notes", icon: NotebookPen, eyebrow: "Organize", title: "Build your operations notebook", description: "Keep Markdown notes, diagrams, and knowledge graphs beside the systems and incidents they describe." },
  { target: "secrets", icon: KeyRound, eyebrow: "Protect", title: "Keep access data encrypted", description: "Store credentials in the encrypted local vault and reveal or copy them only when you need them." },
];

type Phase = "closed" | "welcome" | "tour";

const viewport = () => ({ width: window.innerWidth, height: window.innerHeight });

function measure(target: string): Rect | null {
  const element = document.querySelector(`[data-tour="${target}"]`);
  if (!element) return null;
  const bounds = element.getBoundingClientRect();
  return spotlightRect({ top: bounds.top, left: bounds.left, width: bounds.width, height: bounds.height }, viewport());
}

export default function ProductTour() {
  const info = useAppStore((state) => state.workspaceInfo);
  const workspaceId = info?.id ?? null;
  const navigate = useNavigate();
  const [phase, setPhase] = useState<Phase>("closed");
  const [step, setStep] = useState(0);
  const [spot, setSpot] = useState<Rect | null>(null);
  // The card holds the keyboard as a dialog does: the dimmed page behind is not for Tab.
  const cardRef = useRef<HTMLDivElement>(null);
  useFocusTrap(cardRef, phase === "tour");

  useEffect(() => {
    setStep(0);
    // Until the workspace is known there is nothing to mark as toured: a skip then would be
    // kept for no workspace, and the welcome would come back the moment the workspace loads.
    setPhase(workspaceId === null || readStored(storageKeys.tour(workspaceId)) === "finished" ? "closed" : "welcome");
  }, [workspaceId]);

  useEffect(() => {
    const onRestart = (event: Event) => {
      const detail = (event as CustomEvent<{ workspaceId?: string | null }>).detail;
      if ((detail?.workspaceId ?? null) !== workspaceId) return;
      setStep(0);
      setPhase("welcome");
    };
    window.addEventListener(restartTourEvent, onRestart);
    return () => window.removeEventListener(restartTourEvent, onRestart);
  }, [workspaceId]);

  const finish = useCallback(() => {
    writeStored(storageKeys.tour(workspaceId), "finished");
    setPhase("closed");
    setSpot(null);
  }, [workspaceId]);

  const next = useCallback(() => {
    if (step >= stops.length - 1) {
      navigate("/dashboard");
      finish();
    } else setStep(step + 1);
  }, [step, finish, navigate]);

  const back = useCallback(() => {
    if (step === 0) setPhase("welcome");
    else setStep(step - 1);
  }, [step]);

  useEffect(() => {
    if (phase === "closed") return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.preventDefault();
        finish();
      } else if (phase === "tour" && event.key === "ArrowRight") {
        event.preventDefault();
        next();
      } else if (phase === "tour" && event.key === "ArrowLeft") {
        event.preventDefault();
        back();
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [phase, next, back, finish]);

  useLayoutEffect(() => {
    if (phase !== "tour") return;
    const update = () => setSpot(measure(stops[step].target));
    const frame = requestAnimationFrame(update);
    window.addEventListener("resize", update);
    window.addEventListener("scroll", update, true);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener("resize", update);
      window.removeEventListener("scroll", update, true);
    };
  }, [phase, step]);

  if (phase === "closed" || (isDesktopShell && !info)) return null;

  if (phase === "welcome") {
    return (
      <Dialog open onOpenChange={(open) => !open && finish()}>
        <DialogContent closeLabel="Skip introduction" data-testid="tour-welcome" className="max-w-xl">
          <p className="text-xs font-semibold uppercase tracking-wider text-primary">Welcome to Tessak</p>
          <DialogTitle className="text-2xl">Keep your infrastructure work long after the terminal closes</DialogTitle>
          <DialogDescription>
            Tessak puts your servers, clusters, secrets, terminals and runbooks in one place, so every incident you solve becomes something your team can find again.
          </DialogDescription>
          <div className="grid gap-3 sm:grid-cols-3">
            {[
              { icon: TerminalSquare, title: "Capture the work", text: "Local, SSH, and Kubernetes sessions in one place." },
              { icon: Brain, title: "Remember the fix", text: "Generate runbooks and find past incidents quickly." },
              { icon: ShieldCheck, title: "Stay in control", text: "Local-first storage, encryption, and explicit AI previews." },
            ].map((card) => (
              <div key={card.title} className="rounded-lg border bg-card/80 p-3">
                <card.icon className="mb-2 h-4 w-4 text-primary" />
                <p className="text-sm font-medium">{card.title}</p>
                <p className="text-xs text-muted-foreground">{card.text}</p>
              </div>
            ))}
          </div>
          <p className="text-xs text-muted-foreground">A quick 60-second tour · 6 stops</p>
          <div className="flex justify-end gap-2">
            <Button variant="ghost" onClick={finish}>
              Skip for now
            </Button>
            <Button
              data-autofocus
              onClick={() => {
                navigate("/dashboard");
                setStep(0);
                setPhase("tour");
              }}
            >
              Show me around
            </Button>
          </div>
        </DialogContent>
      </Dialog>
    );
  }

  const stop = stops[step];
  const view = viewport();
  const position = cardPosition(spot, view);
  const dim = "fixed z-[70] bg-black/70";
  return (
    <div data-testid="product-tour">
      {spot ? (
        <>
          <div className={dim} style={{ top: 0, left: 0, width: "100%", height: spot.top }} />
          <div className={dim} style={{ top: spot.top + spot.height, left: 0, width: "100%", bottom: 0 }} />
          <div className={dim} style={{ top: spot.top, left: 0, width: spot.left, height: spot.height }} />
          <div className={dim} style={{ top: spot.top, left: spot.left + spot.width, right: 0, height: spot.height }} />
          <div
            data-testid="tour-spotlight"
            className="pointer-events-none fixed z-[71] rounded-xl border-2 border-primary shadow-[0_0_24px_hsl(var(--primary)/0.6)]"
            style={{ top: spot.top, left: spot.left, width: spot.width, height: spot.height }}
          />
        </>
      ) : (
        <div className={cn(dim, "inset-0")} />
      )}
      <div
        ref={cardRef}
        role="dialog"
        aria-label={`Tour step ${step + 1} of 6: ${stop.title}`}
        data-testid="tour-card"
        className="fixed z-[72] flex flex-col gap-3 rounded-xl border bg-popover p-5 text-popover-foreground shadow-2xl"
        style={{ top: position.top, left: position.left, width: cardWidth, maxWidth: "calc(100vw - 32px)" }}
      >
        <div className="flex items-center justify-between">
          <stop.icon className="h-5 w-5 text-primary" />
          <button aria-label="Close tour" onClick={finish} className="text-muted-foreground hover:text-foreground">
            <X className="h-4 w-4" />
          </button>
        </div>
        <p className="text-xs font-semibold uppercase tracking-wider text-primary">{stop.eyebrow}</p>
        <h2 className="text-lg font-semibold">{stop.title}</h2>
        <p className="text-sm text-muted-foreground">{stop.description}</p>
        <div className="flex items-center justify-between">
          <div className="flex gap-1.5">
            {stops.map((_, index) => (
              <span
                key={index}
                aria-label={`Step ${index + 1} of 6`}
                className={cn("h-1.5 rounded-full bg-muted", index === step ? "w-5 bg-primary" : "w-1.5")}
              />
            ))}
          </div>
          <div className="flex gap-2">
            <Button size="sm" variant="ghost" onClick={back}>
              Back
            </Button>
            <Button size="sm" data-autofocus onClick={next}>
              {step === stops.length - 1 ? "Start exploring" : "Next"}
            </Button>
          </div>
        </div>
      </div>
    </div>
  );
}
