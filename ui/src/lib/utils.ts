import { clsx, type ClassValue } from "clsx";
import { twMerge } from "tailwind-merge";

// Class names joined with clsx and de-duplicated so that a caller's class wins over a default.
export function cn(...inputs: ClassValue[]): string {
  return twMerge(clsx(inputs));
}

// Up to 8 base-36 characters from a random fraction: short enough for ids a person may read.
export function shortId(): string {
  return Math.random().toString(36).slice(2, 10);
}

export function nowIso(): string {
  return new Date().toISOString();
}

// The page's platform check; on Linux this finds no "mac" and takes the Ctrl forms.
export function isMacPlatform(): boolean {
  const platform = (navigator as Navigator & { userAgentData?: { platform?: string } }).userAgentData?.platform ?? navigator.platform ?? "";
  return platform.toLowerCase().includes("mac");
}

// The attribute that takes an element and all inside it out of reach: no focus, keys or pointer.
// React 18 does not know `inert` as a boolean prop; an empty string sets it, and leaving it out
// removes it.
export function inertWhen(inert: boolean): { inert?: "" } {
  return inert ? { inert: "" } : {};
}

// A control that shows only while the pointer is over its row (the `group`) still takes Tab: it
// shows, too, while it or anything else in its row has the keyboard, so that a key press never
// lands on a control nobody can see.
export const shownWithRow = "opacity-0 group-hover:opacity-100 focus-visible:opacity-100 group-has-[:focus-visible]:opacity-100";
