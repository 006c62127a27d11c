// How the inspector writes its figures: Chinese digit grouping, the context limit abbreviated as
// every other token figure of the panel is (K, M), usage rate and local times. The cost reads as
// the usage chip's.
import { formatTokens } from "../text/format";

export const EMPTY = "—";

const grouping = new Intl.NumberFormat("zh-CN");

export function groupDigits(n: number): string {
  return grouping.format(n);
}

/** 128,000 → "128K", as the Tallyscope section below and the chip abbreviate. */
export function compactLimit(tokens: number): string {
  return tokens > 0 ? formatTokens(tokens) : EMPTY;
}

/** Total over limit as a rounded percentage, at most 999; "—" without both. */
export function usageRate(total: number, limit: number): string {
  if (!(total > 0) || !(limit > 0)) return EMPTY;
  return Math.min(999, Math.round((total / limit) * 100)) + "%";
}

const two = (n: number) => String(n).padStart(2, "0");

/** Local "MM/DD HH:mm" of a millisecond time; "—" for 0. */
export function stampText(ms: number): string {
  if (!ms) return EMPTY;
  const d = new Date(ms);
  return `${two(d.getMonth() + 1)}/${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}`;
}
