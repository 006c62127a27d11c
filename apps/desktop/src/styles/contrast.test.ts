// Every text and state colour the stylesheet puts on a background, in both token sets, against
// WCAG 2 contrast: 4.5:1 for text, 3:1 for focus rings and state marks (UI parts).
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

const stylesheet = readFileSync(new URL("./tokens.css", import.meta.url), "utf8");

/** The custom properties of the block that follows `selector`. */
function block(selector: string): Record<string, string> {
  const start = stylesheet.indexOf(selector + " {");
  if (start < 0) throw new Error("no token block " + selector);
  const body = stylesheet.slice(start, stylesheet.indexOf("}", start));
  return Object.fromEntries([...body.matchAll(/(--[\w-]+):\s*([^;]+);/g)].map((m) => [m[1], m[2].trim()]));
}

const light = block(":root");
const THEMES = { light, dark: { ...light, ...block(':root[data-theme="dark"]') } };

type Rgba = [number, number, number, number];

function parseHex(text: string): Rgba {
  const hex = text.replace(/^#/, "");
  const full = hex.length <= 4 ? [...hex].map((c) => c + c).join("") : hex;
  if (!/^[0-9a-f]{6}([0-9a-f]{2})?$/i.test(full)) throw new Error("not a colour: " + text);
  const channel = (i: number) => parseInt(full.slice(i, i + 2), 16) / 255;
  return [channel(0), channel(2), channel(4), full.length === 8 ? channel(6) : 1];
}

/** A token name ("--ink") or a colour the stylesheet spells out ("#fff"). */
function colour(tokens: Record<string, string>, name: string): Rgba {
  return parseHex(name.startsWith("--") ? (tokens[name] ?? "missing " + name) : name);
}

/** `top` painted over an opaque `under`; `share` scales top's alpha (a color-mix with transparent). */
function over(top: Rgba, under: Rgba, share = 1): Rgba {
  const a = top[3] * share;
  return [0, 1, 2].map((i) => top[i] * a + under[i] * (1 - a)).concat(1) as Rgba;
}

function luminance([r, g, b]: Rgba): number {
  const linear = (c: number) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

function ratio(a: Rgba, b: Rgba): number {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

interface Pair {
  /** Where the stylesheet draws it. */
  use: string;
  fg: string;
  /** The opaque surface under it, and optionally a translucent layer on that surface. */
  bg: string;
  layer?: string;
  /** The share of the layer's colour (color-mix with transparent). */
  share?: number;
  min?: 4.5 | 3;
}

const SURFACES = ["--bg", "--card", "--panel", "--soft", "--soft2", "--deep", "--sunken", "--bubble"];
const TEXT: Pair[] = ["--ink", "--dim", "--faint"].flatMap((fg) =>
  SURFACES.map((bg) => ({ use: "text on surfaces", fg, bg })),
);

const PAIRS: Pair[] = [
  ...TEXT,
  { use: "the open tab", fg: "--ink", bg: "--tab-open" },
  { use: "a hovered tab", fg: "--dim", bg: "--deep", layer: "--hover" },
  { use: "composer placeholder", fg: "--placeholder", bg: "--card" },
  { use: "primary buttons, send, chosen segments", fg: "--on-ink", bg: "--ink" },
  { use: "a chosen mode's note", fg: "--ink", bg: "--ink", layer: "--on-ink-dim" },
  { use: "tab avatar", fg: "#fff", bg: "--avatar" },
  { use: "logo mark", fg: "#fff", bg: "--logo", min: 3 },
  { use: "added counts", fg: "--success", bg: "--card" },
  { use: "removed counts, failed replies", fg: "--danger", bg: "--card" },
  { use: "warnings", fg: "--warning", bg: "--card" },
  { use: "links", fg: "--link", bg: "--card" },
  { use: "failure notices", fg: "--danger", bg: "--danger-bg" },
  { use: "ghost danger button", fg: "--danger", bg: "--danger-button-bg" },
  { use: "added badge", fg: "--success", bg: "--badge-add-bg" },
  { use: "deleted badge", fg: "--danger", bg: "--badge-del-bg" },
  { use: "modified badge", fg: "--badge-mod-ink", bg: "--badge-mod-bg" },
  { use: "picker banner", fg: "--success", bg: "--card", layer: "--success", share: 0.08 },
  { use: "picker error banner", fg: "--danger", bg: "--card", layer: "--danger", share: 0.07 },
  { use: "added lines", fg: "--ink", bg: "--diff-add-bg" },
  { use: "removed lines", fg: "--ink", bg: "--diff-del-bg" },
  { use: "hunk heads", fg: "--diff-hunk-ink", bg: "--diff-hunk-bg" },
  { use: "found words", fg: "--ink", bg: "--found" },
  { use: "the current found word", fg: "--ink", bg: "--found-current" },
  { use: "a search hit's flash", fg: "--ink", bg: "--hit" },
  { use: "market rises", fg: "--rise", bg: "--card" },
  { use: "market falls", fg: "--fall", bg: "--card" },
  ...[
    "--code-ink",
    "--code-dim",
    "--code-keyword",
    "--code-string",
    "--code-number",
    "--code-comment",
    "--code-title",
    "--code-type",
    "--code-attr",
    "--code-meta",
    // the terminal's lines
    "#fff",
    "#d8d8d8",
    "#ff8a7a",
    "#9a9a9a",
  ].map((fg) => ({ use: "code blocks and the terminal", fg, bg: "--code-bg" })),
  ...["--bg", "--card", "--soft"].map((bg) => ({ use: "focus ring", fg: "--focus", bg, min: 3 as const })),
  ...["--success", "--warning", "--danger"].map((fg) => ({
    use: "engine dot",
    fg,
    bg: "--card",
    min: 3 as const,
  })),
];

describe.each(Object.entries(THEMES))("the %s token set", (_theme, tokens) => {
  it.each(PAIRS.map((p) => [`${p.use}: ${p.fg} on ${p.layer ? p.layer + " over " : ""}${p.bg}`, p] as const))(
    "%s",
    (_name, pair) => {
      let background = colour(tokens, pair.bg);
      if (pair.layer) background = over(colour(tokens, pair.layer), background, pair.share);
      const foreground = over(colour(tokens, pair.fg), background);
      expect(ratio(foreground, background)).toBeGreaterThanOrEqual(pair.min ?? 4.5);
    },
  );
});
