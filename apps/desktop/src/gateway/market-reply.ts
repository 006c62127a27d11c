// Rows of the market ranking, read loosely: each field keeps its kind or is absent.
import { looseRecord } from "../host/json-reply";
import { readFigure, readText } from "./figures";
import type { MarketRow } from "./types";

export const DEFAULT_FX = 7.2;

function readRow(value: unknown): MarketRow {
  const record = looseRecord(value) ?? {};
  const row: MarketRow = {};
  const rank = readFigure(record.rank);
  const blend = readFigure(record.blend_usd);
  if (rank !== undefined) row.rank = rank;
  if (blend !== undefined) row.blend_usd = blend;
  for (const key of ["model", "name", "vendor", "tokens", "share", "wow"] as const) {
    const text = readText(record[key]);
    if (text !== undefined) row[key] = text;
  }
  if (Array.isArray(record.spark)) {
    row.spark = record.spark.filter((n): n is number => typeof n === "number" && Number.isFinite(n));
  }
  return row;
}

export function readMarketRows(value: unknown): MarketRow[] {
  return Array.isArray(value) ? value.map(readRow) : [];
}

/** The reply's rate, unless it is absent, zero or not a number. */
export function readFx(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) && value !== 0 ? value : DEFAULT_FX;
}
