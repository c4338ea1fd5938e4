// Where the toast stack's bottom edge sits: its usual place at the bottom right, or just above
// the controls that a panel keeps at the bottom of the window under the stack (the assistant's
// question row and Retry, the session memory's capture buttons), so that a toast announcing a
// failure never hides the button that answers it.
export const toastMargin = 16;
export const toastWidth = 320;
const toastGap = 8;

export interface Box {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

export function toastStackBottom(controls: readonly Box[], viewport: { width: number; height: number }): number {
  const stackLeft = viewport.width - toastMargin - toastWidth;
  const stackRight = viewport.width - toastMargin;
  let bottom = toastMargin;
  for (const box of controls) {
    const empty = box.right <= box.left || box.bottom <= box.top;
    const beside = box.right <= stackLeft || box.left >= stackRight;
    // Only controls in the lower half push the stack; higher up the stack is clear of them anyway.
    if (empty || beside || box.top < viewport.height / 2) continue;
    bottom = Math.max(bottom, viewport.height - box.top + toastGap);
  }
  return bottom;
}
