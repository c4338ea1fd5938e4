import type { QualityReport } from "../lib/types";
import { cn } from "../lib/utils";
import { qualityTone } from "./preview";

export type { QualityReport } from "../lib/types";

const toneClasses = {
  success: "border-success/40 bg-success/10 text-success",
  warning: "border-warning/40 bg-warning/10 text-warning",
  destructive: "border-destructive/40 bg-destructive/10 text-destructive",
} as const;

export function RunbookQualityCard({ report }: { report: QualityReport }) {
  return (
    <div data-testid="quality-card" className={cn("rounded-md border p-3 text-sm", toneClasses[qualityTone(report.score)])}>
      <div className="font-medium">{`Runbook quality: ${report.score}/100`}</div>
      {report.warnings.length > 0 && (
        <ul className="mt-1 list-disc pl-5 text-xs">
          {report.warnings.map((warning) => (
            <li key={warning}>{warning}</li>
          ))}
        </ul>
      )}
    </div>
  );
}
