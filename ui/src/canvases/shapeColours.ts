// The colour presets of diagram shapes and the colour of a shape's label. A filled shape with a
// light preset colour gets dark slate text on that fill. A text shape has no fill of its own and
// sits on the canvas: a preset colours its text in the preset's outline colour, darkened on the
// light canvas and lightened on the dark one as far as it takes to read at 4.5:1; without a preset
// it keeps the theme's text colour.
export const colourPresets: { name: string; fill: string; stroke: string }[] = [
  { name: "Default", fill: "hsl(var(--card))", stroke: "hsl(var(--primary))" },
  { name: "Blue", fill: "#dbeafe", stroke: "#3b82f6" },
  { name: "Green", fill: "#dcfce7", stroke: "#22c55e" },
  { name: "Amber", fill: "#fef9c3", stroke: "#eab308" },
  { name: "Red", fill: "#fee2e2", stroke: "#ef4444" },
  { name: "Purple", fill: "#f3e8ff", stroke: "#a855f7" },
  { name: "Gray", fill: "#f1f5f9", stroke: "#94a3b8" },
  { name: "None", fill: "transparent", stroke: "hsl(var(--border))" },
];

export const labelOnFill = "#0f172a";

// What the canvas shows behind a text shape: the page's white in the light theme, the flow
// surface's own dark grey in the dark one.
export const canvasBackground = { light: "#ffffff", dark: "#141414" } as const;

export const minLabelContrast = 4.5;

export type Rgb = [number, number, number];

export function parseHex(colour: string): Rgb | null {
  const match = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(colour.trim());
  if (!match) return null;
  const digits = match[1].length === 3 ? [...match[1]].map((digit) => digit + digit).join("") : match[1];
  return [0, 2, 4].map((start) => parseInt(digits.slice(start, start + 2), 16)) as Rgb;
}

const toHex = (rgb: Rgb) => `#${rgb.map((channel) => Math.round(channel).toString(16).padStart(2, "0")).join("")}`;

function luminance([r, g, b]: Rgb): number {
  const linear = (channel: number) => {
    const c = channel / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

// WCAG's contrast ratio of two colours.
export function contrastRatio(a: Rgb, b: Rgb): number {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

// `colour` moved towards black (on a light background) or white (on a dark one) in small steps
// until it reads on `background`; a colour that already reads stays as it is.
export function readableOn(colour: Rgb, background: Rgb): Rgb {
  const towards: Rgb = luminance(background) > 0.18 ? [0, 0, 0] : [255, 255, 255];
  for (let step = 0; step <= 20; step += 1) {
    const share = step / 20;
    const mixed = colour.map((channel, index) => Math.round(channel + (towards[index] - channel) * share)) as Rgb;
    if (contrastRatio(mixed, background) >= minLabelContrast) return mixed;
  }
  return towards;
}

export interface LabelColours {
  light: string;
  dark: string;
}

// The label's colour on each canvas, or undefined for the theme's text colour.
export function shapeLabelColour(shape: string, fill: string | undefined, stroke: string | undefined): LabelColours | undefined {
  if (shape !== "text") return fill?.startsWith("#") ? { light: labelOnFill, dark: labelOnFill } : undefined;
  const outline = stroke ? parseHex(stroke) : null;
  if (!outline) return undefined;
  return {
    light: toHex(readableOn(outline, parseHex(canvasBackground.light)!)),
    dark: toHex(readableOn(outline, parseHex(canvasBackground.dark)!)),
  };
}
