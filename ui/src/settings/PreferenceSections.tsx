// The sections that edit one settings section each with plain rows.
import { useEffect, useState } from "react";

import { Button } from "../components/ui/button";
import { Input } from "../components/ui/input";
import { distributionLabels, environmentLabels, secretCategoryLabels } from "../lib/labels";
import type { AppSettings } from "../lib/settings";
import { useAppStore } from "../stores/appStore";
import { ComboRow, NumberComboRow, NumberRow, SelectRow, SettingRow, SwitchRow, TextRow, optionsOf } from "./controls";
import { numberFallbacks } from "./fields";
import { useSection } from "./useSection";

// The label tables hold exactly the values these settings take.
const environmentOptions = optionsOf(environmentLabels as Record<AppSettings["servers"]["defaultEnvironment"], string>);
const distributionOptions = optionsOf(distributionLabels as Record<AppSettings["kubernetes"]["defaultDistribution"], string>);
const plain = (values: (string | number)[]) => values.map((value) => ({ value: String(value) }));

export function AppearanceSection() {
  const appearance = useSection("appearance");
  return <SelectRow label="Theme" hint="Switch the app between dark and light, or follow the OS." {...appearance.field("theme")} options={optionsOf({ dark: "Dark", light: "Light", system: "System" })} />;
}

const fontFamilies = ["JetBrains Mono", "Fira Code", "SF Mono", "Cascadia Code", "Menlo", "Monaco", "Source Code Pro", "Hack", "monospace"];

export function TerminalSection() {
  const terminal = useSection("terminal");
  return (
    <>
      <ComboRow label="Font family" hint="Type a font or pick a monospace preset." {...terminal.field("fontFamily")} suggestions={plain(fontFamilies)} />
      <NumberComboRow
        label="Font size"
        hint="Type a value or pick a common size."
        {...terminal.field("fontSize")}
        fallback={numberFallbacks.fontSize}
        suggestions={plain([11, 12, 13, 14, 15, 16, 18, 20])}
        unit="px"
      />
      <SelectRow label="Theme" {...terminal.field("theme")} options={optionsOf({ dark: "Dark", light: "Light", solarized: "Solarized", dracula: "Dracula" })} />
      <SwitchRow label="Auto-open terminal" hint="Jump straight to the terminal when connecting to a server or cluster." {...terminal.field("autoOpenTerminal")} />
      <SwitchRow label="Highlight command output" hint="Outline the last command's output as a block with a one-click Copy button." {...terminal.field("highlightOutput")} />
      <SwitchRow label="AI assistant" hint="Show the terminal-bound assistant input and response panel." {...terminal.field("aiAssistantEnabled")} />
      <SelectRow label="AI response length" hint="Default answer length for the terminal assistant." {...terminal.field("aiResponseLength")} options={optionsOf({ brief: "Brief", normal: "Normal", detailed: "Detailed" })} />
    </>
  );
}

export function ServersSection() {
  const servers = useSection("servers");
  const ssh = useSection("ssh");
  return (
    <>
      <SelectRow label="Default environment" hint="Pre-selected when creating a server." {...servers.field("defaultEnvironment")} options={environmentOptions} />
      <NumberRow label="Default SSH port" {...servers.field("defaultPort")} fallback={numberFallbacks.sshPort} />
      <TextRow label="Default username" hint="Leave empty if it varies by host." placeholder="ubuntu" {...servers.field("defaultUsername")} />
      <SelectRow label="Default authentication" {...servers.field("defaultAuthType")} options={optionsOf({ ssh_key: "SSH Key", password: "Password" })} />
      <TextRow label="Default key path" hint="Used when SSH key auth is selected." ariaLabel="Default private key path" {...servers.field("defaultKeyPath")} />
      <TextRow label="Default tags" hint="Comma-separated tags added to new servers." placeholder="production, database" {...servers.field("defaultTags")} />
      <SwitchRow label="Group by environment" hint="Split the Servers page into environment sections." {...servers.field("groupByEnvironment")} />
      <SwitchRow label="Show host status" hint="Probe and display online/offline dots on server cards." {...servers.field("showHostStatus")} />
      <SwitchRow label="SSH keep alive" hint="Send periodic keep-alive packets." {...ssh.field("keepAlive")} />
      <NumberComboRow
        label="Connection timeout"
        hint="Seconds before giving up."
        {...ssh.field("timeoutSeconds")}
        fallback={numberFallbacks.timeoutSeconds}
        suggestions={plain([10, 15, 30, 45, 60, 120])}
        unit="s"
      />
    </>
  );
}

export function KubernetesSection() {
  const kubernetes = useSection("kubernetes");
  return (
    <>
      <ComboRow
        label="Default namespace"
        hint="Type a namespace or pick a common one."
        {...kubernetes.field("defaultNamespace")}
        suggestions={plain(["default", "kube-system", "kube-public", "monitoring", "ingress-nginx"])}
      />
      <TextRow label="Default kubeconfig path" {...kubernetes.field("defaultKubeconfigPath")} />
      <SelectRow label="Default distribution" {...kubernetes.field("defaultDistribution")} options={distributionOptions} />
      <TextRow label="Default tags" hint="Comma-separated tags added to new clusters." placeholder="aws, production" {...kubernetes.field("defaultTags")} />
    </>
  );
}

export function SecretsSection() {
  const secrets = useSection("secrets");
  return (
    <>
      <SelectRow label="Default category" hint="Pre-selected when creating a secret." {...secrets.field("defaultCategory")} options={optionsOf(secretCategoryLabels)} />
      <TextRow label="Default tags" hint="Comma-separated tags added to new secrets." placeholder="production, shared" {...secrets.field("defaultTags")} />
      <SwitchRow label="Reveal by default" hint="Show values immediately on the Secrets page." {...secrets.field("revealByDefault")} />
    </>
  );
}

// Saved on Enter or when the field is left, not per keystroke: every save resolves the notes
// folder again, and resolving creates it, so typing would leave a folder for every prefix.
export function NotesSection() {
  const { values: notes, update } = useSection("notes");
  const [text, setText] = useState(notes.vaultPath);
  useEffect(() => setText(notes.vaultPath), [notes.vaultPath]);
  const commit = () => {
    if (text !== notes.vaultPath) update({ vaultPath: text });
  };
  return (
    <div className="flex flex-col gap-3 py-4">
      <label htmlFor="notes-vault-path" className="text-sm font-medium">
        Vault folder
      </label>
      <p className="text-xs text-muted-foreground">
        Where your notes live as plain <code>.md</code> files. Leave empty for the default location, or point it at an existing Obsidian vault to edit those notes here. <code>~</code> expands to your home folder.
      </p>
      <Input
        id="notes-vault-path"
        aria-label="Notes vault folder"
        placeholder="~/Documents/Tessak Notes"
        value={text}
        onChange={(event) => setText(event.target.value)}
        onBlur={commit}
        onKeyDown={(event) => {
          if (event.key === "Enter") commit();
        }}
      />
    </div>
  );
}

export function SecuritySection() {
  const security = useSection("security");
  const store = useAppStore;
  return (
    <>
      <SettingRow label="Master password" hint="Re-deriving the key re-encrypts the vault.">
        <Button variant="outline" onClick={() => store.getState().toast({ title: "Change master password", description: "Handled by the security module.", variant: "default" })}>
          Change...
        </Button>
      </SettingRow>
      <NumberComboRow
        label="Auto-lock"
        hint="Lock the vault after inactivity. 0 = never."
        {...security.field("autoLockMinutes")}
        fallback={numberFallbacks.autoLockMinutes}
        zeroAllowed
        suggestions={[{ value: "0", hint: "never" }, ...plain([1, 5, 10, 15, 30, 60])]}
        unit="min"
      />
      <SwitchRow label="Confirm clearing activity" hint="Ask before clearing the dashboard's Recent activity list." {...security.field("confirmClearActivity")} />
      <SettingRow label="Lock now">
        <Button variant="destructive" onClick={() => void store.getState().lock()}>
          Lock vault
        </Button>
      </SettingRow>
    </>
  );
}
