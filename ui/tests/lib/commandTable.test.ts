// The page's calls held against the back end's command table: the generated argument and
// answer types must be the table's (tsc then checks every call's keys against them), every
// command the page calls must be in the table, and every command of the table must be called
// by the page unless it is listed below with its reason.
import { describe, expect, it } from "vitest";
import bridgeSource from "../../src/lib/desktopBridge.ts?raw";
import settingsSource from "../../src/lib/settings.ts?raw";
import typesSource from "../../src/lib/types.ts?raw";
import { interfaceKeys, namedTypes, renderCommandTypes, type CommandTable } from "../support/commandTypes";

// Written by the build (tessak-command-table); the CTest test UiVitest names it.
const tablePath: string | undefined = import.meta.env.TESSAK_COMMAND_TABLE_JSON;

const notCalledByThePage: Record<string, string> = {
  now_iso: "the dispatcher's own command, called by its tests and the desktop program's tests",
  notebook_rebuild_index: "a repair of the notebook's index: no view offers it",
  notebook_apply_incoming_note: "the sync tests' way to write a note as another device would",
};

// Records the table names whose shape the page owns, with the reason.
const notDescribedByTheBackEnd: Record<string, string> = {
  AppSettings: "the page's own settings, which the back end keeps as the page sends them",
};

function calledCommands(source: string): string[] {
  return [...source.matchAll(/\bcall\(\s*"(\w+)"/g)].map((match) => match[1]);
}

// The interface's own types leave Node's out; the tests run in Node all the same.
interface FileReader {
  readFileSync(path: string, encoding: "utf8"): string;
}
const nodeFs = "node:fs";

describe.skipIf(!tablePath)("the command table and the page's calls", async () => {
  const fs = (await import(/* @vite-ignore */ nodeFs)) as FileReader;
  const table: CommandTable = tablePath ? JSON.parse(fs.readFileSync(tablePath, "utf8")) : { commands: [] };
  const names = new Set(table.commands.map((command) => command.name));

  const modules = [
    { from: "./settings", source: settingsSource },
    { from: "./types", source: typesSource },
  ];

  it("generates the argument and answer types the table says", async () => {
    const rendered = renderCommandTypes(table, modules);
    await expect(rendered).toMatchFileSnapshot("../../src/lib/commandTypes.ts");
  });

  it("gives each record the table names the keys the back end reads and writes", () => {
    const records = table.records ?? {};
    const pageKeys = interfaceKeys(modules);
    const named = [...namedTypes(table)];
    const differences = named
      .filter((name) => name in records)
      .flatMap((name) => {
        const page = pageKeys.get(name);
        if (!page) return [`${name}: no interface of the page`];
        const missing = records[name].filter((key) => !page.includes(key));
        const extra = page.filter((key) => !records[name].includes(key));
        return missing.length || extra.length ? [`${name}: missing ${missing.join(", ")}; extra ${extra.join(", ")}`] : [];
      });
    expect(differences).toEqual([]);
    expect(named.filter((name) => !(name in records)).sort()).toEqual(Object.keys(notDescribedByTheBackEnd).sort());
  });

  it("calls only commands of the table", () => {
    const called = calledCommands(bridgeSource);
    expect(called.length).toBeGreaterThan(0);
    expect(called.filter((name) => !names.has(name))).toEqual([]);
  });

  it("calls every command of the table but the listed ones", () => {
    const called = new Set(calledCommands(bridgeSource));
    const missing = [...names].filter((name) => !called.has(name) && !(name in notCalledByThePage));
    expect(missing).toEqual([]);
    expect(Object.keys(notCalledByThePage).filter((name) => !names.has(name) || called.has(name))).toEqual([]);
  });
});
