// A file name made from a workspace name: runs of anything but letters, digits, ".", "_",
// blanks and "-" become one "-".
export function safeWorkspaceName(name: string): string {
  const safe = name.replace(/[^\p{L}\p{N}._ -]+/gu, "-").trim();
  return safe || "Tessak Workspace";
}
