// How the inspector writes its figures: Chinese digit grouping, the context limit in 万, cost,
// usage rate and local times.
import { toFixedHalfUp } from "../../gateway/decimal";

export const EMPTY = "—";

const grouping = new Intl.NumberFormat("zh-CN");
// One decimal keeps 128,000 readable as 12.8万 rather than rounding it to 13万.
const compact = new Intl.NumberFormat("zh-CN", { notation: "compact", maximumFractionDigits: 1 });

export function groupDigits(n: number): string {
  return grouping.format(n);
}

export function compactLimit(tokens: number): string {
  return tokens > 0 ? compact.format(tokens) : EMPTY;
}

/** "$" with 4 decimals above 0 and below 0.01, else 2. */
export function costText(dollars: number): string {
  return "$" + toFixedHalfUp(dollars, dollars > 0 && dollars < 0.01 ? 4 : 2);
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
  return `${two(d.getMonth() + 1)}/${two(d.getDate())} ${clockText(ms)}`;
}

/** Local "HH:mm"; "" for 0. */
export function clockText(ms: number): string {
  if (!ms) return "";
  const d = new Date(ms);
  return `${two(d.getHours())}:${two(d.getMinutes())}`;
}
