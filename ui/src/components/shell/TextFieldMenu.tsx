import { useEffect, useRef, useState } from "react";

import { isMacPlatform } from "../../lib/utils";

// The page's own context menu for text: cut, copy, paste and select all on fields, copy on a
// selection, and nothing at all elsewhere.

type Field = HTMLInputElement | HTMLTextAreaElement | HTMLElement;

interface MenuState {
  x: number;
  y: number;
  field: Field | null;
  writable: boolean;
  hasSelection: boolean;
  selectionText: string;
}

const textInputTypes = new Set(["text", "search", "url", "email", "tel", "password", "number"]);
const edge = 6;

function editableOf(target: EventTarget | null): Field | null {
  if (!(target instanceof Element)) return null;
  const input = target.closest("input, textarea");
  if (input instanceof HTMLTextAreaElement) return input;
  if (input instanceof HTMLInputElement && textInputTypes.has(input.type)) return input;
  const editable = target.closest("[contenteditable]");
  if (editable instanceof HTMLElement && editable.isContentEditable) return editable;
  return null;
}

const isFormField = (field: Field): field is HTMLInputElement | HTMLTextAreaElement =>
  field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement;

function fieldSelection(field: Field | null): string {
  if (field && isFormField(field)) {
    try {
      const { selectionStart, selectionEnd, value } = field;
      if (selectionStart !== null && selectionEnd !== null) return value.slice(selectionStart, selectionEnd);
    } catch {
      // number inputs have no selection range
    }
    return "";
  }
  return window.getSelection()?.toString() ?? "";
}

function replaceSelection(field: HTMLInputElement | HTMLTextAreaElement, text: string) {
  const start = field.selectionStart ?? field.value.length;
  const end = field.selectionEnd ?? start;
  field.setRangeText(text, start, end, "end");
  field.dispatchEvent(new Event("input", { bubbles: true }));
}

// React tracks an input's value itself; setting it through the prototype makes the input event
// reach the bound state.
function setNativeValue(field: HTMLInputElement | HTMLTextAreaElement, value: string, caret: number) {
  const proto = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, "value")?.set?.call(field, value);
  try {
    field.setSelectionRange(caret, caret);
  } catch {
    // not every input type has a caret
  }
  field.dispatchEvent(new Event("input", { bubbles: true }));
}

function spliceField(field: HTMLInputElement | HTMLTextAreaElement, text: string) {
  let start = field.value.length;
  let end = start;
  try {
    start = field.selectionStart ?? start;
    end = field.selectionEnd ?? start;
  } catch {
    // keep the end of the value
  }
  if (field.type === "number") {
    replaceSelection(field, text);
    return;
  }
  setNativeValue(field, field.value.slice(0, start) + text + field.value.slice(end), start + text.length);
}

export function TextFieldMenu() {
  const [menu, setMenu] = useState<MenuState | null>(null);
  const ref = useRef<HTMLDivElement>(null);
  const mod = isMacPlatform() ? "⌘" : "Ctrl+";

  useEffect(() => {
    const onContextMenu = (event: MouseEvent) => {
      event.preventDefault();
      const field = editableOf(event.target);
      const selectionText = fieldSelection(field);
      const hasSelection = selectionText.length > 0;
      if (!field && !hasSelection) {
        setMenu(null);
        return;
      }
      const writable =
        field !== null && (isFormField(field) ? !field.readOnly && !field.disabled : field.isContentEditable);
      setMenu({ x: event.clientX, y: event.clientY, field, writable, hasSelection, selectionText });
    };
    const close = () => setMenu(null);
    const onMouseDown = (event: MouseEvent) => {
      if (ref.current && event.target instanceof Node && ref.current.contains(event.target)) return;
      close();
    };
    const onKey = (event: KeyboardEvent) => event.key === "Escape" && close();
    document.addEventListener("contextmenu", onContextMenu);
    document.addEventListener("mousedown", onMouseDown, true);
    document.addEventListener("keydown", onKey);
    window.addEventListener("blur", close);
    window.addEventListener("resize", close);
    window.addEventListener("scroll", close, true);
    return () => {
      document.removeEventListener("contextmenu", onContextMenu);
      document.removeEventListener("mousedown", onMouseDown, true);
      document.removeEventListener("keydown", onKey);
      window.removeEventListener("blur", close);
      window.removeEventListener("resize", close);
      window.removeEventListener("scroll", close, true);
    };
  }, []);

  // Kept 6 px inside the window once its size is known.
  useEffect(() => {
    const element = ref.current;
    if (!menu || !element) return;
    const { width, height } = element.getBoundingClientRect();
    const x = Math.max(edge, Math.min(menu.x, window.innerWidth - width - edge));
    const y = Math.max(edge, Math.min(menu.y, window.innerHeight - height - edge));
    if (x !== menu.x || y !== menu.y) setMenu({ ...menu, x, y });
  }, [menu]);

  if (!menu) return null;

  const run = (action: (field: Field | null) => Promise<void> | void) => async () => {
    const { field } = menu;
    setMenu(null);
    field?.focus();
    try {
      await action(field);
    } catch {
      // clipboard refusals are not worth a message
    }
  };

  const copy = () => navigator.clipboard.writeText(menu.selectionText);
  const cut = async (field: Field | null) => {
    await navigator.clipboard.writeText(menu.selectionText);
    if (field && isFormField(field)) spliceField(field, "");
    else document.execCommand("delete");
  };
  const paste = async (field: Field | null) => {
    const text = await navigator.clipboard.readText();
    if (field && isFormField(field)) spliceField(field, text);
    else document.execCommand("insertText", false, text);
  };
  const selectAll = (field: Field | null) => {
    if (field && isFormField(field)) field.select();
    else if (field) {
      const range = document.createRange();
      range.selectNodeContents(field);
      const selection = window.getSelection();
      selection?.removeAllRanges();
      selection?.addRange(range);
    }
  };

  const item = (label: string, keys: string, onClick: () => void, disabled = false) => (
    <button
      key={label}
      role="menuitem"
      disabled={disabled}
      onClick={onClick}
      className="flex w-full items-center justify-between gap-6 rounded-sm px-2 py-1.5 text-left text-sm hover:bg-accent disabled:pointer-events-none disabled:opacity-50"
    >
      <span>{label}</span>
      <span className="text-xs text-muted-foreground">{keys}</span>
    </button>
  );

  return (
    <div
      ref={ref}
      role="menu"
      data-testid="text-field-menu"
      className="fixed z-[200] min-w-[12rem] rounded-md border bg-popover p-1 text-popover-foreground shadow-lg"
      style={{ left: menu.x, top: menu.y }}
      onContextMenu={(event) => event.preventDefault()}
    >
      {menu.writable && item("Вырезать", `${mod}X`, run(cut), !menu.hasSelection)}
      {menu.hasSelection && item("Копировать", `${mod}C`, run(copy))}
      {menu.writable && item("Вставить", `${mod}V`, run(paste))}
      {menu.field && (
        <>
          <div className="-mx-1 my-1 h-px bg-border" />
          {item("Выделить всё", `${mod}A`, run(selectAll))}
        </>
      )}
    </div>
  );
}
