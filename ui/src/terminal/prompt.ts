// The command typed on a terminal line: everything after the last prompt character ($ # % >)
// that is followed by a blank. The longest such lead is taken, so a command holding "> " keeps
// only what follows its last "> ".
const promptLead = /^.*[$#%>]\s/s;

export function stripPrompt(line: string): string {
  return line.replace(promptLead, "").trim();
}
