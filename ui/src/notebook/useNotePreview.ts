// The rendered preview of the draft: built again whenever the draft changes while the preview
// is shown (images read through the cache), and written into the preview element whenever it
// or the mode changes; `onRendered` follows each write.
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";

import { findImageTokens } from "./imageTokens";
import { buildNotePreview } from "./previewHtml";

export interface NotePreviewInput {
  draft: string;
  mode: "edit" | "split" | "preview";
  previewRef: RefObject<HTMLDivElement | null>;
  assetDataUrl: (src: string) => Promise<string>;
  // The preview's elements were replaced (anchored comments are drawn again).
  onRendered: () => void;
}

export function useNotePreview({ draft, mode, previewRef, assetDataUrl, onRendered }: NotePreviewInput) {
  const imageCache = useRef(new Map<string, string>());
  const [previewHtml, setPreviewHtml] = useState("");
  const rendered = mode !== "edit";

  useEffect(() => {
    if (!rendered) return;
    let current = true;
    void buildNotePreview(draft, findImageTokens(draft), imageCache.current, assetDataUrl).then((html) => {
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
    onRendered();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [previewHtml, mode]);

}
