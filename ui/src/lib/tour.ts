// Geometry of the product tour: the spotlight around a target and where the card goes.

export interface Rect {
  top: number;
  left: number;
  width: number;
  height: number;
}

export interface Viewport {
  width: number;
  height: number;
}

export const spotlightPadding = 7;
const margin = 16;
const gap = 18;
export const cardWidth = 360;
const cardHeight = 300;

export function spotlightRect(target: Rect, viewport: Viewport): Rect {
  return {
    top: Math.max(0, target.top - spotlightPadding),
    left: Math.max(0, target.left - spotlightPadding),
    width: Math.min(viewport.width, target.width + spotlightPadding * 2),
    height: Math.min(viewport.height, target.height + spotlightPadding * 2),
  };
}

const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), high);

export function cardPosition(spot: Rect | null, viewport: Viewport): { top: number; left: number } {
  if (!spot) {
    return {
      left: Math.max(margin, (viewport.width - cardWidth) / 2),
      top: Math.max(margin, viewport.height / 2 - cardHeight / 2),
    };
  }
  let left: number;
  if (spot.left + spot.width + gap + cardWidth <= viewport.width - margin) left = spot.left + spot.width + gap;
  else if (spot.left - gap - cardWidth >= margin) left = spot.left - gap - cardWidth;
  else left = clamp(spot.left, margin, viewport.width - cardWidth - margin);
  const top = clamp(spot.top + spot.height / 2 - cardHeight / 2, margin, viewport.height - cardHeight - margin);
  return { top, left };
}
