// Loose readers for the fields of service replies that screens show as figures and text.
import type { Figure } from "./types";

/** Absent stays absent; anything but a finite number of 0 or more becomes null. */
export function readFigure(value: unknown): Figure | undefined {
  if (value === undefined) return undefined;
  return typeof value === "number" && Number.isFinite(value) && value >= 0 ? value : null;
}

/** Text as sent; a number is shown as its digits; anything else is absent. */
export function readText(value: unknown): string | undefined {
  if (typeof value === "string") return value;
  if (typeof value === "number" && Number.isFinite(value)) return String(value);
  return undefined;
}

/** Copies the named figures of `record` that it has, read by `readFigure`. */
export function readFigures<K extends string>(
  record: Record<string, unknown>,
  names: readonly K[],
): Partial<Record<K, Figure>> {
  const out: Partial<Record<K, Figure>> = {};
  for (const name of names) {
    const figure = readFigure(record[name]);
    if (figure !== undefined) out[name] = figure;
  }
  return out;
}
