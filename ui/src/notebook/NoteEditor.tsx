import {
  Bold, Check, CheckSquare, Code, Heading1, Heading2, ImagePlus, Italic, Link2, List, ListOrdered, Loader2, Maximize2,
  MessageSquare, MessageSquarePlus, MoveHorizontal, Quote, SquareCode,
} from "lucide-react";
import { useRef, useState, type ReactNode } from "react";

import { ReviewPanel, LeaveCommentMenu } from "../comments/ReviewPanel";
import { noteReviewTexts } from "../comments/types";
import { useReview } from "../comments/useReview";
import { Button } from "../components/ui/button";
import { cn } from "../lib/utils";
import type { FormatAction } from "./formatting";
import { ImageViewer } from "./ImageViewer";
import { codeOfCopyButton } from "./previewHtml";
import { TagBar } from "./TagBar";
import { useImageFrame } from "./useImageFrame";
import { useMarkdownEditing } from "./useMarkdownEditing";
import { useNotePreview } from "./useNotePreview";
import type { SaveState } from "./useNotesFolder";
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
  const [reviewOpen, setReviewOpen] = useState(false);
  const images = useImageFrame({ previewRef, scroller, draft, setDraft });
  const { selectedImage, fullScreen, setFullScreen } = images;
  const [previewVersion, setPreviewVersion] = useState(0);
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

  useNotePreview({
    draft,
    mode,
    previewRef,
    assetDataUrl: props.assetDataUrl,
    onRendered: () => {
      images.clearSelection();
      setPreviewVersion((version) => version + 1);
    },
  });
  const { format, chooseImage, onPaste } = useMarkdownEditing({
    textarea,
    draft,
    setDraft,
    pickImage: props.pickImage,
    saveImageBytes: props.saveImageBytes,
  });

  const startComment = () => {
    review.startComment();
    setReviewOpen(true);
    if (mode === "edit") setMode("split");
  };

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
                images.pickAt(target);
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
                    onClick={images.showSelectedFullScreen}
                  >
                    <Maximize2 />
                  </Button>
                </div>
                <button
                  title="Resize image"
                  aria-label="Resize image"
                  className="pointer-events-auto absolute -bottom-2 -right-2 flex h-5 w-5 cursor-ew-resize items-center justify-center rounded-full bg-primary text-primary-foreground"
                  onPointerDown={images.startResize}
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
      {fullScreen && <ImageViewer src={fullScreen} onClose={() => setFullScreen(null)} />}
    </div>
  );
}
