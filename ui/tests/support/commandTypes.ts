// Renders the back end's command table (the JSON that tessak-command-table writes) as the
// argument and answer types of every command, the text of src/lib/commandTypes.ts.

export interface TableArg {
  key: string;
  kind: string;
  optional: boolean;
  recordType?: string;
}

export interface TableCommand {
  name: string;
  args: TableArg[];
  result: string;
}

export interface CommandTable {
  commands: TableCommand[];
  // The keys of each record the back end describes, by the name its description carries.
  records?: Record<string, string[]>;
}

// The modules of src/lib whose exported types may stand for a record type or an answer that the
// table names, with their source text.
export interface TypeModule {
  from: string;
  source: string;
}

function exportedTypes(source: string): string[] {
  return [...source.matchAll(/^export (?:interface|type) (\w+)/gm)].map((match) => match[1]);
}

const plainValues: Record<string, string> = {
  text: "string",
  optionalText: "string | null",
  u16: "number",
  bool: "boolean",
  optionalU64: "number | null",
  role: "string",
  bytes: "number[]",
  anyJson: "unknown",
};

const plainResults: Record<string, string> = { null: "null", text: "string", boolean: "boolean", integer: "number" };

// The record type names the table gives its arguments and answers ("X", "X or null", "list of X").
export function namedTypes(table: CommandTable): Set<string> {
  const names = new Set<string>();
  for (const command of table.commands) {
    for (const arg of command.args) if (arg.recordType) names.add(arg.recordType);
    const result = command.result.replace(/^list of /, "").replace(/ or null$/, "");
    if (!plainResults[result]) names.add(result);
  }
  return names;
}

// The keys of each exported interface of the sources, as written (an index signature is no key).
export function interfaceKeys(modules: TypeModule[]): Map<string, string[]> {
  const keys = new Map<string, string[]>();
  for (const module of modules) {
    for (const match of module.source.matchAll(/^export interface (\w+) \{\n([\s\S]*?)^\}/gm)) {
      keys.set(match[1], [...match[2].matchAll(/^ {2}(\w+)\??:/gm)].map((field) => field[1]));
    }
  }
  return keys;
}

export function renderCommandTypes(table: CommandTable, modules: TypeModule[]): string {
  const homes = new Map<string, string>();
  for (const module of modules) for (const name of exportedTypes(module.source)) homes.set(name, module.from);
  const used = new Set<string>();
  // Every record the table names has a type of the page under that name.
  const named = (name: string | undefined): string => {
    if (!name || !homes.has(name)) throw new Error(`no type of the page is named ${name}`);
    used.add(name);
    return name;
  };

  const valueType = (arg: TableArg): string => {
    if (arg.kind === "record") return named(arg.recordType);
    if (arg.kind === "recordList") return `${named(arg.recordType)}[]`;
    const plain = plainValues[arg.kind];
    if (!plain) throw new Error(`unknown argument kind ${arg.kind}`);
    return plain;
  };
  // The table's answer in words: a plain word, a type name, "X or null" or "list of X".
  const resultType = (result: string): string => {
    if (plainResults[result]) return plainResults[result];
    const orNull = /^(\w+) or null$/.exec(result);
    if (orNull) return `${named(orNull[1])} | null`;
    const list = /^list of (\w+)$/.exec(result);
    if (list) return `${named(list[1])}[]`;
    return named(result);
  };

  const argLines: string[] = [];
  const resultLines: string[] = [];
  for (const command of table.commands) {
    const fields = command.args.map((arg) => `${arg.key}${arg.optional ? "?" : ""}: ${valueType(arg)}`);
    argLines.push(`  ${command.name}: ${fields.length ? `{ ${fields.join("; ")} }` : "Record<string, never>"};`);
    resultLines.push(`  ${command.name}: ${resultType(command.result)};`);
  }

  const imports = modules
    .map((module) => {
      const names = exportedTypes(module.source).filter((name) => used.has(name)).sort();
      return names.length ? `import type { ${names.join(", ")} } from "${module.from}";\n` : "";
    })
    .join("");
  return (
    "// Generated from the back end's command table: do not edit. The test\n" +
    "// tests/lib/commandTable.test.ts fails on any difference; `npx vitest run\n" +
    "// tests/lib/commandTable.test.ts -u` (with TESSAK_COMMAND_TABLE_JSON set) writes it anew.\n" +
    imports +
    "\n// The arguments of each command, by key; a key marked optional may be left out.\n" +
    `export interface CommandArgs {\n${argLines.join("\n")}\n}\n` +
    "\n// What each command answers.\n" +
    `export interface CommandResults {\n${resultLines.join("\n")}\n}\n` +
    "\nexport type CommandName = keyof CommandArgs;\n"
  );
}
