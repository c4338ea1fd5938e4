// The colour of a diagram shape's label. A filled shape with a light preset colour gets dark
// slate text on that fill; a text shape has no fill of its own and sits on the canvas, so a preset
// colours its text with the preset's stroke, and otherwise it keeps the theme's text colour.
export const labelOnFill = "#0f172a";

export function shapeLabelColour(shape: string, fill: string | undefined, stroke: string | undefined): string | undefined {
  if (shape === "text") return stroke?.startsWith("#") ? stroke : undefined;
  return fill?.startsWith("#") ? labelOnFill : undefined;
}
