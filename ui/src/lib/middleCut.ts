// A long path shown in a narrow place loses its middle, not its end: the end (the folder's own
// name) is what tells two workspaces of the same name apart. The head is the part that may be
// cut; the tail always shows.
const tailMax = 32;

export function splitForMiddleCut(path: string): { head: string; tail: string } {
  const separator = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  let start = separator > 0 ? separator : 0;
  if (path.length - start > tailMax) start = path.length - tailMax;
  return { head: path.slice(0, start), tail: path.slice(start) };
}
