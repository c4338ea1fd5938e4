// Geometry and text of command blocks: the output of each command the user typed, from the
// line it was typed on to the line before the next one.
import { stripPrompt } from "./prompt";

export interface BlockSpan {
  id: string;
  command: string;
  line: number; // buffer line of the marker
}

export interface SpannedBlock extends BlockSpan {
  end: number; // last buffer line, inclusive
}

// Blocks sorted by line, each ending before the next one; the last ends before the cursor's
// line, but never before its own.
export function spanBlocks(blocks: BlockSpan[], cursorLine: number): SpannedBlock[] {
  const sorted = [...blocks].sort((a, b) => a.line - b.line);
  return sorted.map((block, index) => {
    const next = sorted[index + 1];
    const end = next ? next.line - 1 : Math.max(block.line, cursorLine - 1);
    return { ...block, end: Math.max(block.line, end) };
  });
}

export interface RowGeometry {
  paneTop: number;
  pointerY: number; // relative to the pane
  rowsTop: number;
  rowsHeight: number;
  rows: number;
}

// The viewport row under the pointer, or null when there is none.
export function rowUnderPointer(geometry: RowGeometry): number | null {
  const rowHeight = geometry.rowsHeight / geometry.rows;
  if (!(rowHeight > 0)) return null;
  const row = Math.floor((geometry.paneTop + geometry.pointerY - geometry.rowsTop) / rowHeight);
  if (row < 0 || row > geometry.rows - 1) return null;
  return row;
}

export function blockAtLine(blocks: SpannedBlock[], line: number): SpannedBlock | null {
  return blocks.find((block) => line >= block.line && line <= block.end) ?? null;
}

export interface Frame {
  top: number;
  height: number;
  inset: number;
}

// The frame around a block's rows in view, relative to the pane; null when none is in view.
export function highlightFrame(
  block: SpannedBlock,
  viewportY: number,
  rows: number,
  rowHeight: number,
  rowsTopInPane: number,
  rowsLeftInPane: number,
): Frame | null {
  const first = Math.max(block.line, viewportY);
  const last = Math.min(block.end, viewportY + rows - 1);
  if (first > last) return null;
  const top = rowsTopInPane + (first - viewportY) * rowHeight;
  const bottom = rowsTopInPane + (last - viewportY + 1) * rowHeight;
  return { top: top - 3, height: bottom - top + 6, inset: Math.max(2, rowsLeftInPane - 6) };
}

const trimEnd = (text: string) => text.replace(/\s+$/u, "");

// One row of the terminal's buffer as read, blanks kept, and whether it continues the row above:
// a line wider than the terminal wraps over several rows.
export interface BufferRow {
  text: string;
  wrapped: boolean;
}

// The first and last row of the line that row `row` belongs to: back over the rows it continues
// from, on over the rows that continue it (up to `lastRow`).
export function wrappedLineRows(isWrapped: (row: number) => boolean, row: number, lastRow: number): { first: number; last: number } {
  let first = row;
  while (first > 0 && isWrapped(first)) first -= 1;
  let last = row;
  while (last < lastRow && isWrapped(last + 1)) last += 1;
  return { first, last };
}

// Rows joined into the lines they show, each without its trailing blanks. A row that continues
// another is added to it as it stands: a blank at the wrap is part of the line.
export function joinWrappedRows(rows: BufferRow[]): string[] {
  const lines: string[] = [];
  rows.forEach((row, index) => {
    if (row.wrapped && index > 0) lines[lines.length - 1] += row.text;
    else lines.push(row.text);
  });
  return lines.map(trimEnd);
}

// What "Copy output" puts on the clipboard: every line right-trimmed, trailing blank lines gone.
export function blockCopyText(lines: string[]): string {
  return trimEnd(lines.map(trimEnd).join("\n"));
}

export interface TickStep {
  command: string;
  output: string;
}

// The step a tick box hands over, or null when the block holds nothing worth a step.
export function tickStep(command: string, lines: string[]): TickStep | null {
  const stepCommand = command !== "" ? command : stripPrompt(lines[0] ?? "");
  const outputLines = lines.slice(1);
  if (stepCommand === "" && outputLines.every((line) => line.trim() === "")) return null;
  return { command: stepCommand, output: blockCopyText(outputLines) };
}

export interface TickBox {
  id: string;
  top: number;
  step: TickStep;
}

export function tickSignature(boxes: TickBox[]): string {
  return boxes.map((box) => `${box.id}:${Math.round(box.top)}:${box.step.command}:${box.step.output.length}`).join("|");
}
