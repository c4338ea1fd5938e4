// The command blocks of one pane and what is drawn over them: the highlight of the block under
// the pointer with its copy button, and the tick boxes over past commands for a runbook.
import type { IMarker, Terminal } from "@xterm/xterm";
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";

import {
  blockAtLine,
  blockCopyText,
  highlightFrame,
  joinWrappedRows,
  rowUnderPointer,
  spanBlocks,
  tickSignature,
  tickStep,
  wrappedLineRows,
  type BufferRow,
  type Frame,
  type SpannedBlock,
  type TickBox,
} from "./blocks";

interface CommandBlock {
  id: string;
  command: string;
  marker: IMarker;
}

export interface BlockHighlight {
  frame: Frame;
  blockId: string;
}

export interface CommandBlocksInput {
  termRef: RefObject<Terminal | null>;
  paneRef: RefObject<HTMLDivElement | null>;
  hostRef: RefObject<HTMLDivElement | null>;
  highlightOutput: boolean;
  retroSelectActive: boolean;
}

const copiedMs = 1400;

const bufferRows = (term: Terminal, first: number, last: number): BufferRow[] => {
  const rows: BufferRow[] = [];
  for (let row = first; row <= last; row += 1) {
    const line = term.buffer.active.getLine(row);
    rows.push({ text: line?.translateToString(false) ?? "", wrapped: line?.isWrapped === true });
  }
  return rows;
};

// The whole line that buffer row `row` is part of, however many rows it wraps over, and the row
// it begins on.
export function wrappedLineAt(term: Terminal, row: number): { first: number; text: string } {
  const buffer = term.buffer.active;
  const { first, last } = wrappedLineRows((line) => buffer.getLine(line)?.isWrapped === true, row, buffer.length - 1);
  return { first, text: joinWrappedRows(bufferRows(term, first, last))[0] ?? "" };
}

// A block's lines as the programs wrote them, wrapped rows joined.
const blockLines = (term: Terminal, block: SpannedBlock) => joinWrappedRows(bufferRows(term, block.line, block.end));

export function useCommandBlocks({ termRef, paneRef, hostRef, highlightOutput, retroSelectActive }: CommandBlocksInput) {
  const blocksRef = useRef<CommandBlock[]>([]);
  const blockCount = useRef(0);
  const pointerRef = useRef<number | null>(null);
  const frameRequest = useRef<number | null>(null);
  const tickSignatureRef = useRef("");
  const copiedTimer = useRef<number | null>(null);
  const highlightRef = useRef(highlightOutput);
  highlightRef.current = highlightOutput;
  const retroRef = useRef(retroSelectActive);
  retroRef.current = retroSelectActive;

  const [highlight, setHighlight] = useState<BlockHighlight | null>(null);
  const [ticks, setTicks] = useState<TickBox[]>([]);
  const [copied, setCopied] = useState(false);

  const clearCopied = useCallback(() => {
    if (copiedTimer.current !== null) window.clearTimeout(copiedTimer.current);
    copiedTimer.current = null;
    setCopied(false);
  }, []);

  const currentBlocks = (term: Terminal): SpannedBlock[] => {
    blocksRef.current = blocksRef.current.filter((block) => !block.marker.isDisposed && block.marker.line >= 0);
    const buffer = term.buffer.active;
    return spanBlocks(
      blocksRef.current.map((block) => ({ id: block.id, command: block.command, line: block.marker.line })),
      wrappedLineAt(term, buffer.baseY + buffer.cursorY).first,
    );
  };

  const updateOverlay = useCallback(() => {
    frameRequest.current = null;
    const term = termRef.current;
    const pane = paneRef.current;
    const rowsElement = hostRef.current?.querySelector(".xterm-rows") as HTMLElement | null;
    if (!term || !pane || !rowsElement) return;
    // While output streams in, nothing is hovered or ticked: skip the layout reads.
    if ((!highlightRef.current || pointerRef.current === null) && !retroRef.current) {
      setHighlight(null);
      if (tickSignatureRef.current !== "") {
        tickSignatureRef.current = "";
        setTicks([]);
      }
      return;
    }
    const blocks = currentBlocks(term);
    const paneBox = pane.getBoundingClientRect();
    const rowsBox = rowsElement.getBoundingClientRect();
    const rowHeight = rowsBox.height / term.rows;
    const viewportY = term.buffer.active.viewportY;
    const rowsTopInPane = rowsBox.top - paneBox.top;

    let nextHighlight: BlockHighlight | null = null;
    const pointerY = pointerRef.current;
    if (highlightRef.current && pointerY !== null && blocks.length > 0) {
      const row = rowUnderPointer({ paneTop: paneBox.top, pointerY, rowsTop: rowsBox.top, rowsHeight: rowsBox.height, rows: term.rows });
      const block = row === null ? null : blockAtLine(blocks, viewportY + row);
      const frame = block ? highlightFrame(block, viewportY, term.rows, rowHeight, rowsTopInPane, rowsBox.left - paneBox.left) : null;
      if (block && frame) nextHighlight = { frame, blockId: block.id };
    }
    setHighlight((previous) =>
      previous &&
      nextHighlight &&
      previous.blockId === nextHighlight.blockId &&
      previous.frame.top === nextHighlight.frame.top &&
      previous.frame.height === nextHighlight.frame.height &&
      previous.frame.inset === nextHighlight.frame.inset
        ? previous
        : nextHighlight,
    );

    const boxes: TickBox[] = [];
    if (retroRef.current) {
      for (const block of blocks) {
        if (block.line < viewportY || block.line > viewportY + term.rows - 1) continue;
        const step = tickStep(block.command, blockLines(term, block));
        if (!step) continue;
        boxes.push({ id: block.id, top: rowsTopInPane + (block.line - viewportY) * rowHeight + 1, step });
      }
    }
    const signature = tickSignature(boxes);
    if (signature !== tickSignatureRef.current) {
      tickSignatureRef.current = signature;
      setTicks(boxes);
    }
    // The refs are the pane's own and never change.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const scheduleOverlay = useCallback(() => {
    if (frameRequest.current !== null) return;
    frameRequest.current = window.requestAnimationFrame(updateOverlay);
  }, [updateOverlay]);

  // A command entered on the cursor's line: a marker on the row that line begins on starts its block.
  const addBlock = useCallback((term: Terminal, sessionId: string, command: string, firstRow: number) => {
    const buffer = term.buffer.active;
    const marker = term.registerMarker(firstRow - (buffer.baseY + buffer.cursorY));
    if (!marker) return;
    blockCount.current += 1;
    const block: CommandBlock = { id: `${sessionId}:${blockCount.current}`, command, marker };
    blocksRef.current.push(block);
    marker.onDispose(() => {
      blocksRef.current = blocksRef.current.filter((entry) => entry !== block);
    });
  }, []);

  // The terminal is going: its pending overlay update and every marker go with it.
  const dropBlocks = useCallback(() => {
    if (frameRequest.current !== null) window.cancelAnimationFrame(frameRequest.current);
    frameRequest.current = null;
    blocksRef.current.forEach((block) => block.marker.dispose());
    blocksRef.current = [];
    blockCount.current = 0;
  }, []);

  const trackPointer = useCallback(
    (pointerY: number | null) => {
      pointerRef.current = pointerY;
      scheduleOverlay();
    },
    [scheduleOverlay],
  );

  const copyHighlighted = () => {
    const term = termRef.current;
    if (!term || !highlight) return;
    const block = currentBlocks(term).find((entry) => entry.id === highlight.blockId);
    if (!block) return;
    navigator.clipboard?.writeText(blockCopyText(blockLines(term, block))).catch(() => {});
    clearCopied();
    setCopied(true);
    copiedTimer.current = window.setTimeout(() => {
      copiedTimer.current = null;
      setCopied(false);
    }, copiedMs);
  };

  useEffect(() => {
    clearCopied();
    scheduleOverlay();
  }, [highlightOutput, clearCopied, scheduleOverlay]);

  useEffect(() => {
    if (!retroSelectActive) {
      tickSignatureRef.current = "";
      setTicks([]);
    }
  }, [retroSelectActive]);

  useEffect(() => () => clearCopied(), [clearCopied]);

  return { highlight, ticks, copied, clearCopied, scheduleOverlay, addBlock, dropBlocks, trackPointer, copyHighlighted };
}
