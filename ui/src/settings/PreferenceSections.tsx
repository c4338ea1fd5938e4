// The sections that edit one settings section each with plain rows.
import { useEffect, useState } from "react";

import { Button } from "../components/ui/button";
import { Input } from "../components/ui/input";
import { distributionLabels, environmentLabels, secretCategoryLabels } from "../lib/labels";
import type { AppSettings } from "../lib/settings";
import { useAppStore } from "../stores/appStore";
import { numberFallbacks } from "./fields";
import { NumberComboRow, NumberRow, SelectRow, SettingRow, SwitchRow, TextRow, ComboField, type Option } from "./controls";

const optionsOf = (table: Record<string, string>): Option[] => Object.entries(table).map(([value, label]) => ({ value, label }));
const plain = (values: (string | number)[]) => values.map((value) => ({ value: String(value) }));

function useSection<K extends keyof AppSettings>(key: K) {
  const section = useAppStore((state) => state.settings[key]);
  const update = (partial: Partial<AppSettings[K]>) => void useAppStore.getState().updateSettings({ [key]: partial });
  return [section, update] as const;
}

export function AppearanceSection() {
  const [appearance, update] = useSection("appearance");
  return (
    <SelectRow
      label="Theme"
      hint="Switch the app between dark and light, or follow the OS."
      value={appearance.theme}
      options={[
        { value: "dark", label: "Dark" },
        { value: "light", label: "Light" },
        { value: "system", label: "System" },
      ]}
      onChange={(theme) => update({ theme: theme as AppSettings["appearance"]["theme"] })}
    />
  );
}

const fontFamilies = ["JetBrains Mono", "Fira Code", "SF Mono", "Cascadia Code", "Menlo", "Monaco", "Source Code Pro", "Hack", "monospace"];

export function TerminalSection() {
  const [terminal, update] = useSection("terminal");
  return (
    <>
      <SettingRow label="Font family" hint="Type a font or pick a monospace preset.">
        <ComboField label="Font family" value={terminal.fontFamily} suggestions={plain(fontFamilies)} onChange={(fontFamily) => update({ fontFamily })} />
      </SettingRow>
      <NumberComboRow
        label="Font size"
        hint="Type a value or pick a common size."
        value={terminal.fontSize}
        fallback={numberFallbacks.fontSize}
        suggestions={plain([11, 12, 13, 14, 15, 16, 18, 20])}
        unit="px"
        onChange={(fontSize) => update({ fontSize })}
      />
      <SelectRow
        label="Theme"
        value={terminal.theme}
        options={[
          { value: "dark", label: "Dark" },
          { value: "light", label: "Light" },
          { value: "solarized", label: "Solarized" },
          { value: "dracula", label: "Dracula" },
        ]}
        onChange={(theme) => update({ theme: theme as AppSettings["terminal"]["theme"] })}
      />
      <SwitchRow label="Auto-open terminal" hint="Jump straight to the terminal when connecting to a server or cluster." checked={terminal.autoOpenTerminal} onChange={(autoOpenTerminal) => update({ autoOpenTerminal })} />
      <SwitchRow label="Highlight command output" hint="Outline the last command's output as a block with a one-click Copy button." checked={terminal.highlightOutput} onChange={(highlightOutput) => update({ highlightOutput })} />
      <SwitchRow label="AI assistant" hint="Show the terminal-bound assistant input and response panel." checked={terminal.aiAssistantEnabled} onChange={(aiAssistantEnabled) => update({ aiAssistantEnabled })} />
      <SelectRow
        label="AI response length"
        hint="Default answer length for the terminal assistant."
        value={terminal.aiResponseLength}
        options={[
          { value: "brief", label: "Brief" },
          { value: "normal", label: "Normal" },
          { value: "detailed", label: "Detailed" },
        ]}
        onChange={(aiResponseLength) => update({ aiResponseLength: aiResponseLength as AppSettings["terminal"]["aiResponseLength"] })}
      />
    </>
  );
}

export function ServersSection() {
  const [servers, update] = useSection("servers");
  const [ssh, updateSsh] = useSection("ssh");
  return (
    <>
      <SelectRow
        label="Default environment"
        hint="Pre-selected when creating a server."
        value={servers.defaultEnvironment}
        options={optionsOf(environmentLabels)}
        onChange={(defaultEnvironment) => update({ defaultEnvironment: defaultEnvironment as AppSettings["servers"]["defaultEnvironment"] })}
      />
      <NumberRow label="Default SSH port" value={servers.defaultPort} fallback={numberFallbacks.sshPort} onChange={(defaultPort) => update({ defaultPort })} />
      <TextRow label="Default username" hint="Leave empty if it varies by host." placeholder="ubuntu" value={servers.defaultUsername} onChange={(defaultUsername) => update({ defaultUsername })} />
      <SelectRow
        label="Default authentication"
        value={servers.defaultAuthType}
        options={[
          { value: "ssh_key", label: "SSH Key" },
          { value: "password", label: "Password" },
        ]}
        onChange={(defaultAuthType) => update({ defaultAuthType: defaultAuthType as AppSettings["servers"]["defaultAuthType"] })}
      />
      <TextRow label="Default key path" hint="Used when SSH key auth is selected." ariaLabel="Default private key path" value={servers.defaultKeyPath} onChange={(defaultKeyPath) => update({ defaultKeyPath })} />
      <TextRow label="Default tags" hint="Comma-separated tags added to new servers." placeholder="production, database" value={servers.defaultTags} onChange={(defaultTags) => update({ defaultTags })} />
      <SwitchRow label="Group by environment" hint="Split the Servers page into environment sections." checked={servers.groupByEnvironment} onChange={(groupByEnvironment) => update({ groupByEnvironment })} />
      <SwitchRow label="Show host status" hint="Probe and display online/offline dots on server cards." checked={servers.showHostStatus} onChange={(showHostStatus) => update({ showHostStatus })} />
      <SwitchRow label="SSH keep alive" hint="Send periodic keep-alive packets." checked={ssh.keepAlive} onChange={(keepAlive) => updateSsh({ keepAlive })} />
      <NumberComboRow
        label="Connection timeout"
        hint="Seconds before giving up."
        value={ssh.timeoutSeconds}
        fallback={numberFallbacks.timeoutSeconds}
        suggestions={plain([10, 15, 30, 45, 60, 120])}
        unit="s"
        onChange={(timeoutSeconds) => updateSsh({ timeoutSeconds })}
      />
    </>
  );
}

export function KubernetesSection() {
  const [kubernetes, update] = useSection("kubernetes");
  return (
    <>
      <SettingRow label="Default namespace" hint="Type a namespace or pick a common one.">
        <ComboField
          label="Default namespace"
          value={kubernetes.defaultNamespace}
          suggestions={plain(["default", "kube-system", "kube-public", "monitoring", "ingress-nginx"])}
          onChange={(defaultNamespace) => update({ defaultNamespace })}
        />
      </SettingRow>
      <TextRow label="Default kubeconfig path" value={kubernetes.defaultKubeconfigPath} onChange={(defaultKubeconfigPath) => update({ defaultKubeconfigPath })} />
      <SelectRow
        label="Default distribution"
        value={kubernetes.defaultDistribution}
        options={optionsOf(distributionLabels)}
        onChange={(defaultDistribution) => update({ defaultDistribution: defaultDistribution as AppSettings["kubernetes"]["defaultDistribution"] })}
      />
      <TextRow label="Default tags" hint="Comma-separated tags added to new clusters." placeholder="aws, production" value={kubernetes.defaultTags} onChange={(defaultTags) => update({ defaultTags })} />
    </>
  );
}

export function SecretsSection() {
  const [secrets, update] = useSection("secrets");
  return (
    <>
      <SelectRow label="Default category" hint="Pre-selected when creating a secret." value={secrets.defaultCategory} options={optionsOf(secretCategoryLabels)} onChange={(defaultCategory) => update({ defaultCategory })} />
      <TextRow label="Default tags" hint="Comma-separated tags added to new secrets." placeholder="production, shared" value={secrets.defaultTags} onChange={(defaultTags) => update({ defaultTags })} />
      <SwitchRow label="Reveal by default" hint="Show values immediately on the Secrets page." checked={secrets.revealByDefault} onChange={(revealByDefault) => update({ revealByDefault })} />
    </>
  );
}

// Saved on Enter or when the field is left, not per keystroke: every save resolves the vault
// folder again, and resolving creates it, so typing would leave a folder for every prefix.
export function NotesSection() {
  const [notes, update] = useSection("notes");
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
  const [security, update] = useSection("security");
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
        value={security.autoLockMinutes}
        fallback={numberFallbacks.autoLockMinutes}
        zeroAllowed
        suggestions={[{ value: "0", hint: "never" }, ...plain([1, 5, 10, 15, 30, 60])]}
        unit="min"
        onChange={(autoLockMinutes) => update({ autoLockMinutes })}
      />
      <SwitchRow label="Confirm clearing activity" hint="Ask before clearing the dashboard's Recent activity list." checked={security.confirmClearActivity} onChange={(confirmClearActivity) => update({ confirmClearActivity })} />
      <SettingRow label="Lock now">
        <Button variant="destructive" onClick={() => void store.getState().lock()}>
          Lock vault
        </Button>
      </SettingRow>
    </>
  );
}
