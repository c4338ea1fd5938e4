import flowStyles from "@xyflow/react/dist/style.css?raw";
import { describe, expect, it } from "vitest";

import {
  canvasBackground,
  colourPresets,
  contrastRatio,
  labelOnFill,
  parseHex,
  shapeLabelColour,
  type Rgb,
} from "../../src/canvases/shapeColours";
import styles from "../../src/index.css?raw";

function hslToRgb(hsl: string): Rgb {
  const [h, s, l] = hsl.trim().split(/\s+/).map((part) => parseFloat(part));
  const saturation = s / 100;
  const lightness = l / 100;
  const chroma = (1 - Math.abs(2 * lightness - 1)) * saturation;
  const channel = (n: number) => {
    const k = (n + h / 30) % 12;
    return 255 * (lightness - chroma * Math.max(-1, Math.min(k - 3, 9 - k, 1)));
  };
  return [channel(0), channel(8), channel(4)];
}

// The themes' own colours, read from the page's style sheet.
function themeColour(block: ":root" | ".dark", name: string): Rgb {
  const body = new RegExp(`${block.replace(".", "\\.")}\\s*\\{([^}]*)\\}`).exec(styles)![1];
  return hslToRgb(new RegExp(`--${name}:\\s*([^;]+);`).exec(body)![1]);
}
const themes = {
  light: { text: themeColour(":root", "foreground"), card: themeColour(":root", "card"), canvas: parseHex(canvasBackground.light)! },
  dark: { text: themeColour(".dark", "foreground"), card: themeColour(".dark", "card"), canvas: parseHex(canvasBackground.dark)! },
};

describe("diagram label colour", () => {
  it("the canvas colours are the page's light background and the flow surface's dark one", () => {
    expect(themeColour(":root", "background").map(Math.round)).toEqual(themes.light.canvas);
    expect(/\.react-flow\.dark\s*\{[^}]*--xy-background-color-default:\s*(#[0-9a-f]+)/i.exec(flowStyles)?.[1]).toBe(canvasBackground.dark);
  });

  // Every preset, on a filled shape and on a text shape (which has no fill and sits on the canvas),
  // in both themes.
  it.each(colourPresets.flatMap((preset) => ["rectangle", "text"].flatMap((shape) => (["light", "dark"] as const).map((theme) => [preset.name, shape, theme, preset] as const))))(
    "%s on a %s shape reads at 4.5:1 on the %s canvas",
    (_name, shape, theme, preset) => {
      const colours = themes[theme];
      const label = shapeLabelColour(shape, preset.fill, preset.stroke);
      const labelRgb = label ? parseHex(label[theme])! : colours.text;
      const background = shape === "text" ? colours.canvas : (parseHex(preset.fill) ?? (preset.fill === "transparent" ? colours.canvas : colours.card));
      expect(contrastRatio(labelRgb, background)).toBeGreaterThanOrEqual(4.5);
    },
  );

  it("a text shape keeps the preset's hue, and a colour that reads stays as it is", () => {
    const blue = shapeLabelColour("text", "#dbeafe", "#3b82f6")!;
    const [r, g, b] = parseHex(blue.light)!;
    expect(b).toBeGreaterThan(r);
    expect(b).toBeGreaterThan(g);
    expect(shapeLabelColour("text", "transparent", "#0f172a")?.light).toBe("#0f172a");
    expect(shapeLabelColour("text", "transparent", "#ffffff")?.dark).toBe("#ffffff");
    expect(shapeLabelColour("text", "transparent", "#abc")?.dark).toBe("#aabbcc");
  });

  it.each([
    ["rectangle", "#dbeafe", "#3b82f6", { light: labelOnFill, dark: labelOnFill }],
    ["rectangle", "hsl(var(--card))", "hsl(var(--primary))", undefined],
    ["rectangle", undefined, undefined, undefined],
    ["text", "transparent", "transparent", undefined],
    ["text", "transparent", "hsl(var(--border))", undefined],
    ["text", "hsl(var(--card))", "hsl(var(--primary))", undefined],
    ["text", "#dbeafe", "not a colour", undefined],
  ])("%s with fill %j and stroke %j takes %j", (shape, fill, stroke, colours) => {
    expect(shapeLabelColour(shape, fill, stroke)).toEqual(colours);
  });
});
