// Token utilization: tiles, fourteen days of bars with an hourly view per day, the breakdown
// by service, direction and model, and the newest requests.
import { useState } from "react";

import { Badge } from "../components/ui/badge";
import { Button } from "../components/ui/button";
import { Card } from "../components/ui/card";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../components/ui/dialog";
import { useCloseOnLock } from "../hooks/useCloseOnLock";
import { relativeTime } from "../lib/time";
import { cn } from "../lib/utils";
import { useTokenUsageStore, type TokenUsageRecord } from "../stores/tokenUsageStore";
import {
  barHeight,
  byModel,
  byService,
  compactAmount,
  detailLine,
  exactAmount,
  hoursOf,
  lastDays,
  peakHourLabel,
  peakIndex,
  plural,
  serviceLabel,
  share,
  todayTotal,
  totals,
  type UsageDay,
} from "./usage";

export function Tile({ label, value }: { label: string; value: string }) {
  return (
    <div className="rounded-md border p-3">
      <p className="text-xs text-muted-foreground">{label}</p>
      <p data-testid={`tile-${label}`} className="mt-1 text-lg font-semibold">
        {value}
      </p>
    </div>
  );
}

// One recorded request in a recent list: who or what asked, its details, tokens and when.
export function UsageRecordRow({ record, title, detail }: { record: TokenUsageRecord; title: string; detail: string }) {
  return (
    <div className="flex items-center gap-3 py-2 text-sm">
      <span className="min-w-0 flex-1">
        <span className="block truncate">{title}</span>
        <span className="block truncate text-xs text-muted-foreground">{detail}</span>
      </span>
      <span>{compactAmount(record.totalTokens)}</span>
      <span className="w-16 text-right text-xs text-muted-foreground">{relativeTime(record.createdAt)}</span>
    </div>
  );
}

function ShareBar({ percent, className }: { percent: number; className: string }) {
  return (
    <div className="h-1.5 w-full rounded-full bg-muted">
      <div className={cn("h-1.5 rounded-full", className)} style={{ width: `${percent}%` }} />
    </div>
  );
}

function HourlyDialog({ day, records, onClose }: { day: UsageDay | null; records: TokenUsageRecord[]; onClose: () => void }) {
  useCloseOnLock(day !== null, onClose);
  if (!day) return null;
  const hours = hoursOf(records, day.key);
  const busiest = Math.max(0, ...hours.map((hour) => hour.total));
  const peak = busiest > 0 ? peakIndex(hours.map((hour) => hour.total)) : -1;
  const sum = hours.reduce((acc, hour) => acc + hour.total, 0);
  const requests = hours.reduce((acc, hour) => acc + hour.requests, 0);
  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="max-w-2xl" data-testid="hourly-dialog">
        <DialogHeader>
          <DialogTitle>Hourly token usage · {day.label}</DialogTitle>
          <DialogDescription>When you spent tokens across the day · all services</DialogDescription>
        </DialogHeader>
        <div className="grid grid-cols-3 gap-3">
          <Tile label="Total" value={compactAmount(sum)} />
          <Tile label="Requests" value={exactAmount(requests)} />
          <Tile label="Peak hour" value={peakHourLabel(hours)} />
        </div>
        {sum === 0 ? (
          <p className="text-sm text-muted-foreground">No tokenized requests on this day.</p>
        ) : (
          <div className="flex h-40 items-end gap-1">
            {hours.map((hour, index) => (
              <div key={hour.hour} className="flex h-full flex-1 flex-col items-center justify-end gap-1">
                <div
                  data-testid="hour-bar"
                  title={`${hour.label}:00 — ${exactAmount(hour.total)} tokens · ${hour.requests} request(s) (in ${exactAmount(hour.input)} / out ${exactAmount(hour.output)})`}
                  className={cn("w-full rounded-sm", index === peak ? "bg-warning" : "bg-primary/70")}
                  style={{ height: `${barHeight(hour.total, busiest, 6)}%` }}
                />
                <span className="h-3 text-[10px] text-muted-foreground">{hour.hour % 3 === 0 ? hour.label : ""}</span>
              </div>
            ))}
          </div>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            Close
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

export function TokenUsage() {
  const records = useTokenUsageStore((state) => state.records);
  const [chosen, setChosen] = useState<UsageDay | null>(null);
  const sum = totals(records);
  const services = byService(records);
  const days = lastDays(records);
  const busiest = Math.max(0, ...days.map((day) => day.total));
  const peak = peakIndex(days.map((day) => day.total));

  return (
    <Card data-testid="token-usage" className="p-5">
      <h2 className="font-semibold">Token utilization</h2>
      <p className="text-sm text-muted-foreground">All AI-powered features · estimated tokens</p>
      <div className="mt-3 grid grid-cols-2 gap-3 md:grid-cols-4">
        <Tile label="Total" value={compactAmount(sum.total)} />
        <Tile label="Today" value={compactAmount(todayTotal(records))} />
        <Tile label="Requests" value={exactAmount(sum.requests)} />
        <Tile label="Services" value={String(services.length)} />
      </div>
      {records.length === 0 ? (
        <p className="mt-4 text-sm text-muted-foreground">No tokenized requests yet.</p>
      ) : (
        <div className="mt-4 flex flex-col gap-5">
          <div>
            <div className="mb-2 flex flex-wrap items-center justify-between gap-2">
              <div>
                <p className="text-sm font-medium">Spend over time</p>
                <p className="text-xs text-muted-foreground">All services · last 14 days</p>
              </div>
              <Badge data-testid="peak-badge" variant="warning">{`Peak ${compactAmount(days[peak].total)} · ${days[peak].label}`}</Badge>
            </div>
            <div className="flex h-44 items-end gap-1.5">
              {days.map((day, index) => (
                <button
                  key={day.key}
                  type="button"
                  data-testid="day-bar"
                  data-day={day.key}
                  title={`${day.label}: ${exactAmount(day.total)} tokens across ${day.requests} ${plural(day.requests, "request", "requests")} — click for hourly breakdown`}
                  onClick={() => setChosen(day)}
                  className="flex h-full flex-1 flex-col items-center justify-end gap-1"
                >
                  <span
                    data-testid="day-bar-fill"
                    data-height={barHeight(day.total, busiest, 8)}
                    className={cn("w-full rounded-sm", index === peak ? "bg-warning" : "bg-primary/70")}
                    style={{ height: `${barHeight(day.total, busiest, 8)}%` }}
                  />
                  <span className="text-[10px] text-muted-foreground">{day.label}</span>
                  <span className="text-[10px]">{day.total === 0 ? "0" : compactAmount(day.total)}</span>
                </button>
              ))}
            </div>
          </div>
          <div className="grid gap-5 md:grid-cols-3">
            <div className="flex flex-col gap-2">
              <p className="flex justify-between text-sm font-medium">
                Services <span className="text-xs text-muted-foreground">tokens</span>
              </p>
              {services.map((entry) => (
                <div key={entry.service} className="flex flex-col gap-1">
                  <p className="flex justify-between text-xs">
                    <span>{`${serviceLabel(entry.service)} · ${entry.requests} request(s)`}</span>
                    <span>{compactAmount(entry.total)}</span>
                  </p>
                  <ShareBar percent={share(entry.total, sum.total)} className={entry.service === "ai_assistant" ? "bg-primary" : "bg-success"} />
                </div>
              ))}
            </div>
            <div className="flex flex-col gap-2">
              {(
                [
                  ["Input", sum.input],
                  ["Output", sum.output],
                ] as const
              ).map(([label, value]) => (
                <div key={label} className="flex flex-col gap-1">
                  <p className="flex justify-between text-xs">
                    <span>{label}</span>
                    <span data-testid={`sum-${label}`}>{exactAmount(value)}</span>
                  </p>
                  <ShareBar percent={share(value, sum.total)} className="bg-primary/70" />
                </div>
              ))}
            </div>
            <div className="flex flex-col gap-2">
              <p className="flex justify-between text-sm font-medium">
                Provider/model <span className="text-xs text-muted-foreground">tokens</span>
              </p>
              {byModel(records).map((entry) => (
                <div key={`${entry.provider}/${entry.model}`} className="flex flex-col gap-1">
                  <p className="flex justify-between text-xs">
                    <span className="truncate">{`${entry.provider} · ${entry.model}`}</span>
                    <span>{compactAmount(entry.total)}</span>
                  </p>
                  <ShareBar percent={share(entry.total, sum.total)} className="bg-warning" />
                </div>
              ))}
            </div>
          </div>
          <div className="flex flex-col divide-y">
            {records.slice(0, 6).map((record) => (
              <UsageRecordRow key={record.id} record={record} title={record.sessionTitle} detail={detailLine(record)} />
            ))}
          </div>
        </div>
      )}
      <HourlyDialog day={chosen} records={records} onClose={() => setChosen(null)} />
    </Card>
  );
}
