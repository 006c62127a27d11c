// The two market cards of the home view: their state, prices in yuan and the sparkline.
import { toFixedHalfUp } from "../../gateway/decimal";
import type { Figure, MarketRow } from "../../gateway/types";

export const MARKET_ROWS = 6;

export type MarketCardState =
  | { kind: "failed"; text: string }
  | { kind: "loading"; text: string }
  | { kind: "empty"; text: string }
  | { kind: "rows"; rows: MarketRow[] };

export interface MarketData {
  /** null until a reply arrived. */
  rows: MarketRow[] | null;
  loading: boolean;
  failed: boolean;
}

export function marketCardState({ rows, loading, failed }: MarketData): MarketCardState {
  if (failed) return { kind: "failed", text: "行情加载失败，请稍后重试" };
  if (loading && rows === null) return { kind: "loading", text: "正在加载行情…" };
  if (rows?.length) return { kind: "rows", rows: rows.slice(0, MARKET_ROWS) };
  return { kind: "empty", text: "暂无行情数据" };
}

/** A dollar price in yuan: 4 decimals below 0.01, else 2; "—" without a usable price. */
export function marketPrice(blendUsd: Figure | undefined, fx: number): string {
  if (typeof blendUsd !== "number") return "—";
  const yuan = blendUsd * fx;
  return "¥" + toFixedHalfUp(yuan, yuan < 0.01 ? 4 : 2);
}

/** The row's price with its unit: a price per million tokens, as the section's "单价" is. */
function unitPrice(row: MarketRow, fx: number): string {
  const price = marketPrice(row.blend_usd, fx);
  return price === "—" ? price : price + "/M";
}

/** The service marks a model that has no week before as "new". */
function wowText(wow: string): string {
  return wow.trim().toLowerCase() === "new" ? "新上" : wow;
}

export function rowName(row: MarketRow): string {
  return row.model || row.name || "—";
}

export interface RankingLine {
  rank: string;
  name: string;
  vendor: string;
  tokens: string;
  price: string;
}

export function rankingLine(row: MarketRow, fx: number): RankingLine {
  return {
    rank: typeof row.rank === "number" ? String(row.rank) : "—",
    name: rowName(row),
    vendor: row.vendor ?? "",
    tokens: row.tokens || "—",
    price: unitPrice(row, fx),
  };
}

export interface MarketLine {
  name: string;
  /** "占 " + share when the share is given, else the vendor. */
  sub: string;
  spark: SparkPath | null;
  wow: string;
  falling: boolean;
  price: string;
}

export function marketLine(row: MarketRow, fx: number): MarketLine {
  const wow = row.wow ?? "";
  return {
    name: rowName(row),
    sub: row.share ? "占 " + row.share : (row.vendor ?? ""),
    spark: sparkline(row.spark ?? []),
    wow: wowText(wow),
    falling: wow.startsWith("-"),
    price: unitPrice(row, fx),
  };
}

export const SPARK_BOX = { width: 72, height: 20 } as const;

export interface SparkPath {
  /** The polyline's points: "x,y x,y …" with one decimal. */
  points: string;
  /** "fall" (green) when the last value is below the first, "rise" (red) otherwise. */
  trend: "rise" | "fall";
}

/** Null (shown as "—") with fewer than two finite values. */
export function sparkline(values: readonly unknown[]): SparkPath | null {
  const v = values.filter((n): n is number => typeof n === "number" && Number.isFinite(n));
  if (v.length < 2) return null;
  const min = Math.min(...v);
  const range = Math.max(...v) - min || 1;
  const one = (n: number) => toFixedHalfUp(n, 1);
  const points = v
    .map((value, i) => one(2 + (68 * i) / (v.length - 1)) + "," + one(2 + 16 * (1 - (value - min) / range)))
    .join(" ");
  return { points, trend: v[v.length - 1] < v[0] ? "fall" : "rise" };
}
