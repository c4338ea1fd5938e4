// Changes made to the draft through the editor's tools: formatting the selection, and images
// inserted from the picker or pasted, each put where the selection was when it was asked for.
import type { ClipboardEvent, RefObject } from "react";

import { applyFormat, imageMarkdown, type FormatAction, type FormatResult } from "./formatting";
import { pastedImageExtension } from "./imageTokens";

export interface MarkdownEditingInput {
  textarea: RefObject<HTMLTextAreaElement | null>;
  draft: string;
  setDraft: (text: string) => void;
  pickImage: () => Promise<string | null>;
  saveImageBytes: (bytes: Uint8Array, ext: string) => Promise<string | null>;
}

export function useMarkdownEditing({ textarea, draft, setDraft, pickImage, saveImageBytes }: MarkdownEditingInput) {
  const select = (result: FormatResult) => {
    setDraft(result.text);
    requestAnimationFrame(() => {
      textarea.current?.focus();
      textarea.current?.setSelectionRange(result.selectionStart, result.selectionEnd);
    });
  };

  const selection = () => {
    const field = textarea.current;
    return field ? [field.selectionStart, field.selectionEnd] : [draft.length, draft.length];
  };

  const format = (action: FormatAction) => {
    const [start, end] = selection();
    select(applyFormat(draft, start, end, action));
  };

  const insertImage = (imagePath: string, start: number, end: number) => {
    // The draft may have changed while the image was being stored.
    const field = textarea.current;
    const text = field ? field.value : draft;
    select(imageMarkdown(text, Math.min(start, text.length), Math.min(end, text.length), imagePath));
  };

  const chooseImage = async () => {
    const [start, end] = selection();
    const imagePath = await pickImage();
    if (imagePath) insertImage(imagePath, start, end);
  };

  const onPaste = async (event: ClipboardEvent<HTMLTextAreaElement>) => {
    const item = [...event.clipboardData.items].find((entry) => entry.kind === "file" && entry.type.startsWith("image/"));
    const file = item?.getAsFile();
    if (!item || !file) return;
    event.preventDefault();
    const [start, end] = selection();
    const imagePath = await saveImageBytes(new Uint8Array(await file.arrayBuffer()), pastedImageExtension(item.type));
    if (imagePath) insertImage(imagePath, start, end);
  };

  return { format, chooseImage, onPaste };
}
