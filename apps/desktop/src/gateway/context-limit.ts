// Context windows arrive as display text ("128K", "1M", "32,768"); the usage ring needs tokens.

/** Tokens of a context text; 0 when absent or unreadable. A bare number is read as its digits. */
export function parseContextLimit(context: unknown): number {
  const text = typeof context === "number" ? String(context) : typeof context === "string" ? context : "";
  if (!text) return 0;
  const match = /([0-9.]+)[ \t]*([KkMm])?/.exec(text.replace(/,/g, ""));
  if (!match) return 0;
  const value = Number(match[1]);
  if (!Number.isFinite(value) || value <= 0) return 0;
  const unit = match[2]?.toUpperCase();
  // Rounded so that "1.1M" is 1,100,000 and not a float just above it.
  if (unit === "K") return Math.round(value * 1_000);
  if (unit === "M") return Math.round(value * 1_000_000);
  return value;
}
