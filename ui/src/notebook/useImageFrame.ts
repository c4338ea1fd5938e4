// The image picked in the preview: the frame drawn around it (following it when the window is
// resized), resizing it by its handle into the image's width token, and viewing an image full
// screen until Escape.
import { useEffect, useState, type RefObject } from "react";

import { clampImageWidth, findImageTokens, setImageTokenWidth } from "./imageTokens";

export interface ImageBox {
  index: number;
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface ImageFrameInput {
  previewRef: RefObject<HTMLDivElement | null>;
  scroller: RefObject<HTMLDivElement | null>;
  draft: string;
  setDraft: (text: string) => void;
}

export function useImageFrame({ previewRef, scroller, draft, setDraft }: ImageFrameInput) {
  const [selectedImage, setSelectedImage] = useState<ImageBox | null>(null);
  const [fullScreen, setFullScreen] = useState<string | null>(null);

  const imageAt = (index: number | undefined) =>
    previewRef.current?.querySelector<HTMLImageElement>(`img[data-note-image-index="${index}"]`);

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
      const image = imageAt(selectedImage.index);
      setSelectedImage(image ? boxOf(image) : null);
    };
    window.addEventListener("resize", follow);
    return () => window.removeEventListener("resize", follow);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [selectedImage]);

  const startResize = (event: React.PointerEvent) => {
    const box = selectedImage;
    const image = imageAt(box?.index);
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

  // A press in the preview picks the image under it, or none.
  const pickAt = (target: Element) => {
    const image = target.closest("img[data-note-image-index]") as HTMLImageElement | null;
    setSelectedImage(image ? boxOf(image) : null);
  };

  const showSelectedFullScreen = () => {
    const image = selectedImage ? imageAt(selectedImage.index) : null;
    if (image) setFullScreen(image.currentSrc || image.src);
  };

  return {
    selectedImage,
    clearSelection: () => setSelectedImage(null),
    pickAt,
    startResize,
    fullScreen,
    setFullScreen,
    showSelectedFullScreen,
  };
}
