import {
  Bold, Check, CheckSquare, Code, Heading1, Heading2, ImagePlus, Italic, Link2, List, ListOrdered, Loader2, Maximize2,
  MessageSquare, MessageSquarePlus, MoveHorizontal, Quote, SquareCode, X,
} from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState, type ClipboardEvent, type ReactNode } from "react";

import { ReviewPanel, LeaveCommentMenu } from "../comments/ReviewPanel";
import { noteReviewTexts } from "../comments/types";
import { useReview } from "../comments/useReview";
import { Button } from "../components/ui/button";
import { cn } from "../lib/utils";
import { applyFormat, imageMarkdown, type FormatAction, type FormatResult } from "./formatting";
import { clampImageWidth, findImageTokens, pastedImageExtension, setImageTokenWidth } from "./imageTokens";
import { buildNotePreview, codeOfCopyButton } from "./previewHtml";
import { TagBar } from "./TagBar";
import type { SaveState } from "./useNotesVault";
import "./notebook.css";

export type EditorMode = "edit" | "split" | "preview";

export interface NoteEditorProps {
  root: string;
  path: string;
  title: string;
  draft: string;
  saveState: SaveState;
  mode: EditorMode;
  setMode: (mode: EditorMode) => void;
  setDraft: (text: string) => void;
  saveNow: () => Promise<boolean>;
  pickImage: () => Promise<string | null>;
  saveImageBytes: (bytes: Uint8Array, ext: string) => Promise<string | null>;
  assetDataUrl: (src: string) => Promise<string>;
}

const formatButtons: { action: FormatAction; tip: string; icon: typeof Bold }[][] = [
  [
    { action: "bold", tip: "Bold (**)", icon: Bold },
    { action: "italic", tip: "Italic (*)", icon: Italic },
    { action: "code", tip: "Inline code (`)", icon: Code },
  ],
  [
    { action: "heading1", tip: "Heading 1", icon: Heading1 },
    { action: "heading2", tip: "Heading 2", icon: Heading2 },
    { action: "quote", tip: "Quote", icon: Quote },
  ],
  [
    { action: "bullets", tip: "Bulleted list", icon: List },
    { action: "numbers", tip: "Numbered list", icon: ListOrdered },
    { action: "checklist", tip: "Checklist", icon: CheckSquare },
  ],
];

interface ImageBox {
  index: number;
  left: number;
  top: number;
  width: number;
  height: number;
}

const Separator = () => <div className="mx-1 h-5 w-px bg-border" />;

function ToolButton({ tip, disabled, onClick, children }: { tip: string; disabled?: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <Button variant="ghost" size="icon-sm" title={tip} aria-label={tip} disabled={disabled} onClick={onClick}>
      {children}
    </Button>
  );
}

// Only addresses the system handles leave the page; anything else would replace the app.
function keepLinksInside(event: React.MouseEvent) {
  const link = (event.target as Element).closest?.("a");
  if (!link) return;
  const href = link.getAttribute("href") ?? "";
  if (!/^(https?:|mailto:)/i.test(href)) event.preventDefault();
}

export function NoteEditor(props: NoteEditorProps) {
  const { root, path, title, draft, mode, setMode, setDraft } = props;
  const textarea = useRef<HTMLTextAreaElement>(null);
  const previewRef = useRef<HTMLDivElement>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const imageCache = useRef(new Map<string, string>());
  const [previewHtml, setPreviewHtml] = useState("");
  const [previewVersion, setPreviewVersion] = useState(0);
  const [selectedImage, setSelectedImage] = useState<ImageBox | null>(null);
  const [fullScreen, setFullScreen] = useState<string | null>(null);
  const [reviewOpen, setReviewOpen] = useState(false);
  const rendered = mode !== "edit";

  const review = useReview({
    root,
    documentId: path,
    title,
    skipText: "",
    previewRef,
    loadKey: rendered ? `${root}\n${path}\n${mode}` : null,
    previewVersion,
    idPrefix: noteReviewTexts.idPrefix,
  });

  useEffect(() => {
    if (!rendered) return;
    let current = true;
    void buildNotePreview(draft, findImageTokens(draft), imageCache.current, props.assetDataUrl).then((html) => {
      if (current) setPreviewHtml(html);
    });
    return () => {
      current = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [draft, rendered]);

  useLayoutEffect(() => {
    if (!previewRef.current) return;
    previewRef.current.innerHTML = previewHtml;
    setSelectedImage(null);
    setPreviewVersion((version) => version + 1);
  }, [previewHtml, mode]);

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
    const imagePath = await props.pickImage();
    if (imagePath) insertImage(imagePath, start, end);
  };

  const onPaste = async (event: ClipboardEvent<HTMLTextAreaElement>) => {
    const item = [...event.clipboardData.items].find((entry) => entry.kind === "file" && entry.type.startsWith("image/"));
    const file = item?.getAsFile();
    if (!item || !file) return;
    event.preventDefault();
    const [start, end] = selection();
    const imagePath = await props.saveImageBytes(new Uint8Array(await file.arrayBuffer()), pastedImageExtension(item.type));
    if (imagePath) insertImage(imagePath, start, end);
  };

  const startComment = () => {
    review.startComment();
    setReviewOpen(true);
    if (mode === "edit") setMode("split");
  };

  const boxOf = (image: HTMLImageElement): ImageBox | null => {
    const frame = scroller.current;
    if (!frame) return null;
    const outer = frame.getBoundingClientRect();
    const rect = image.getBoundingClientRect();
    return {
      index: Number(image.dataset.noteImageIndex),
      left: rect.left - outer.left + frame.scrollLeft,
      top: rect.top - outer.top + frame.scrollTop,
      width: rect.width,
      height: rect.height,
    };
  };

  // The frame follows the image when the window is resized.
  useEffect(() => {
    if (!selectedImage) return;
    const follow = () => {
      const image = previewRef.current?.querySelector<HTMLImageElement>(`img[data-note-image-index="${selectedImage.index}"]`);
      setSelectedImage(image ? boxOf(image) : null);
    };
    window.addEventListener("resize", follow);
    return () => window.removeEventListener("resize", follow);
  }, [selectedImage]);

  const startResize = (event: React.PointerEvent) => {
    const box = selectedImage;
    const image = previewRef.current?.querySelector<HTMLImageElement>(`img[data-note-image-index="${box?.index}"]`);
    if (!box || !image || !previewRef.current) return;
    event.preventDefault();
    event.stopPropagation();
    const startX = event.clientX;
    const previewWidth = previewRef.current.clientWidth;
    let width = box.width;
    const move = (moveEvent: PointerEvent) => {
      width = clampImageWidth(box.width + moveEvent.clientX - startX, previewWidth);
      image.style.width = `${width}px`;
      setSelectedImage(boxOf(image));
    };
    const end = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", end);
      const token = findImageTokens(draft)[box.index];
      if (!token) return;
      const next = setImageTokenWidth(draft, token, clampImageWidth(width, previewWidth));
      if (next !== draft) setDraft(next);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", end);
  };

  useEffect(() => {
    if (!fullScreen) return;
    const onKey = (event: KeyboardEvent) => event.key === "Escape" && setFullScreen(null);
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [fullScreen]);

  return (
    <div data-testid="note-editor" className="flex h-full min-h-0 flex-col">
      <div className="flex flex-wrap items-center gap-0.5 border-b px-3 py-1.5">
        <h2 data-testid="note-title" className="mr-2 max-w-[16rem] truncate text-sm font-semibold">
          {title}
        </h2>
        {formatButtons.map((group, index) => (
          <div key={index} className="flex items-center">
            {group.map(({ action, tip, icon: Icon }) => (
              <ToolButton key={action} tip={tip} disabled={mode === "preview"} onClick={() => format(action)}>
                <Icon />
              </ToolButton>
            ))}
            <Separator />
          </div>
        ))}
        <ToolButton tip="Link" disabled={mode === "preview"} onClick={() => format("link")}>
          <Link2 />
        </ToolButton>
        <ToolButton tip="Code block" disabled={mode === "preview"} onClick={() => format("codeBlock")}>
          <SquareCode />
        </ToolButton>
        <ToolButton tip="Insert image" disabled={mode === "preview"} onClick={() => void chooseImage()}>
          <ImagePlus />
        </ToolButton>
        <Separator />
        <Button
          variant={reviewOpen ? "secondary" : "ghost"}
          size="sm"
          onClick={() => {
            setReviewOpen(!reviewOpen);
            if (!reviewOpen && mode === "edit") setMode("split");
          }}
        >
          <MessageSquare />
          Review comments{review.openCount > 0 ? ` (${review.openCount} open)` : ""}
        </Button>
        <ToolButton tip="Comment selected text" onClick={startComment}>
          <MessageSquarePlus />
        </ToolButton>
        <div className="ml-auto flex items-center gap-2">
          <span data-testid="save-state" className="flex items-center gap-1 text-xs text-muted-foreground">
            {props.saveState === "saving" && (
              <>
                <Loader2 className="h-3 w-3 animate-spin" /> Saving
              </>
            )}
            {props.saveState === "saved" && (
              <>
                <Check className="h-3 w-3" /> Saved
              </>
            )}
          </span>
          <div className="flex rounded-md border p-0.5">
            {(["edit", "split", "preview"] as const).map((value) => (
              <button
                key={value}
                className={cn("rounded px-2 py-0.5 text-xs", mode === value ? "bg-secondary font-medium" : "text-muted-foreground")}
                onClick={() => setMode(value)}
              >
                {value === "edit" ? "Edit" : value === "split" ? "Split" : "Preview"}
              </button>
            ))}
          </div>
        </div>
      </div>
      <TagBar text={draft} onChange={setDraft} />
      <div className="flex min-h-0 flex-1">
        {mode !== "preview" && (
          <textarea
            ref={textarea}
            data-testid="note-textarea"
            spellCheck={false}
            placeholder="Start writing in Markdown… paste an image to embed it"
            className={cn(
              "h-full resize-none border-r bg-transparent p-4 font-mono text-sm leading-relaxed outline-none",
              mode === "edit" ? "w-full" : "w-1/2",
            )}
            value={draft}
            onChange={(event) => setDraft(event.target.value)}
            onPaste={(event) => void onPaste(event)}
            onKeyDown={(event) => {
              if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "s") {
                event.preventDefault();
                void props.saveNow();
              }
            }}
          />
        )}
        {rendered && (
          <div
            ref={scroller}
            className={cn("relative h-full min-w-0 overflow-y-auto p-4 scrollbar-thin", mode === "split" ? "w-1/2" : "flex-1")}
          >
            {!draft.trim() && <p className="text-sm text-muted-foreground">Nothing to preview yet.</p>}
            <div
              ref={previewRef}
              data-testid="note-preview"
              className={cn("markdown-body", mode === "preview" && "mx-auto max-w-[48rem]")}
              onPointerDown={(event) => {
                const target = event.target as Element;
                if (target.closest("[data-copy-code]")) return;
                const image = target.closest("img[data-note-image-index]") as HTMLImageElement | null;
                setSelectedImage(image ? boxOf(image) : null);
              }}
              onDoubleClick={(event) => {
                const image = (event.target as Element).closest("img") as HTMLImageElement | null;
                if (image) setFullScreen(image.currentSrc || image.src);
              }}
              onClick={(event) => {
                keepLinksInside(event);
                const button = (event.target as Element).closest("[data-copy-code]");
                if (button) {
                  void navigator.clipboard?.writeText(codeOfCopyButton(button)).catch(() => {});
                  button.classList.add("copied");
                  setTimeout(() => button.classList.remove("copied"), 1500);
                  return;
                }
                review.onPreviewClick(event);
              }}
              onContextMenu={review.onPreviewContextMenu}
            />
            {selectedImage && (
              <div
                data-testid="image-frame"
                className="pointer-events-none absolute rounded-sm ring-2 ring-primary"
                style={{ left: selectedImage.left, top: selectedImage.top, width: selectedImage.width, height: selectedImage.height }}
              >
                <div className="pointer-events-auto absolute right-1 top-1 flex gap-1">
                  <Button
                    size="icon-sm"
                    variant="secondary"
                    title="View image full screen"
                    aria-label="View image full screen"
                    onClick={() => {
                      const image = previewRef.current?.querySelector<HTMLImageElement>(`img[data-note-image-index="${selectedImage.index}"]`);
                      if (image) setFullScreen(image.currentSrc || image.src);
                    }}
                  >
                    <Maximize2 />
                  </Button>
                </div>
                <button
                  title="Resize image"
                  aria-label="Resize image"
                  className="pointer-events-auto absolute -bottom-2 -right-2 flex h-5 w-5 cursor-ew-resize items-center justify-center rounded-full bg-primary text-primary-foreground"
                  onPointerDown={startResize}
                >
                  <MoveHorizontal className="h-3 w-3" />
                </button>
              </div>
            )}
          </div>
        )}
        {rendered && reviewOpen && <ReviewPanel review={review} texts={noteReviewTexts} onAdd={startComment} />}
      </div>
      <LeaveCommentMenu
        review={review}
        onChoose={() => {
          setReviewOpen(true);
          if (mode === "edit") setMode("split");
        }}
      />
      {fullScreen && (
        <div
          data-testid="image-full-screen"
          className="fixed inset-0 z-[150] flex items-center justify-center bg-black/80 p-8"
          onClick={(event) => event.target === event.currentTarget && setFullScreen(null)}
        >
          <img src={fullScreen} alt="" className="max-h-full max-w-full object-contain" />
          <Button className="absolute right-4 top-4" variant="secondary" size="sm" onClick={() => setFullScreen(null)}>
            <X />
            Close
          </Button>
        </div>
      )}
    </div>
  );
}
