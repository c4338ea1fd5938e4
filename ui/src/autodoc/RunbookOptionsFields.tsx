import { Input } from "../components/ui/input";
import type { RunbookLanguage } from "./timeline";
import { languageLabels, sizeDescriptions, sizeLabels } from "./view";

export type RunbookSize = keyof typeof sizeLabels;

export interface RunbookOptionsFieldsProps {
  name: string;
  onNameChange: (name: string) => void;
  language: RunbookLanguage;
  onLanguageChange: (language: RunbookLanguage) => void;
  size: RunbookSize;
  onSizeChange: (size: RunbookSize) => void;
}

const selectClass = "h-9 w-full rounded-md border border-input bg-transparent px-2 text-sm";

export function RunbookOptionsFields(props: RunbookOptionsFieldsProps) {
  return (
    <div className="grid gap-3 text-sm">
      <label className="grid gap-1">
        <span className="text-xs font-medium">Runbook name</span>
        <Input value={props.name} placeholder="e.g. Upgrade nginx on prod" onChange={(event) => props.onNameChange(event.target.value)} />
      </label>
      <div className="grid grid-cols-2 gap-3">
        <label className="grid gap-1">
          <span className="text-xs font-medium">Language</span>
          <select className={selectClass} value={props.language} onChange={(event) => props.onLanguageChange(event.target.value as RunbookLanguage)}>
            {(Object.keys(languageLabels) as RunbookLanguage[]).map((language) => (
              <option key={language} value={language}>
                {languageLabels[language]}
              </option>
            ))}
          </select>
        </label>
        <label className="grid gap-1">
          <span className="text-xs font-medium">Size</span>
          <select className={selectClass} value={props.size} onChange={(event) => props.onSizeChange(event.target.value as RunbookSize)}>
            {(Object.keys(sizeLabels) as RunbookSize[]).map((size) => (
              <option key={size} value={size}>
                {sizeLabels[size]}
              </option>
            ))}
          </select>
        </label>
      </div>
      <p className="text-xs text-muted-foreground">{sizeDescriptions[props.size]}</p>
    </div>
  );
}
