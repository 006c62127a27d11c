/** Context window display text ("128K", "1M", "32,768") as a token count; 0 when unreadable. */
export function parseContextLimit(text: unknown): number {
  if (typeof text !== "string" || text === "") return 0;
  const match = /([\d.]+)\s*([KkMm])?/.exec(text.replace(/,/g, ""));
  if (!match) return 0;
  const value = Number(match[1]);
  if (!Number.isFinite(value) || value <= 0) return 0;
  const unit = match[2]?.toUpperCase();
  return unit === "K" ? value * 1000 : unit === "M" ? value * 1_000_000 : value;
}
