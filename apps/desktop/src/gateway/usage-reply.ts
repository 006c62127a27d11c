// The usage summary as the client hands it on: figures checked once here, so screens show "—"
// for what the service did not send or sent malformed, and never "NaN".
import { looseRecord } from "../host/json-reply";
import { readFigures, readText } from "./figures";
import type { UsageModelRow, UsageSummary, UsageSummaryReply } from "./types";

const SUMMARY_FIGURES = [
  "total_tokens",
  "requests",
  "input_tokens",
  "output_tokens",
  "cache_hit_rate",
  "cached_tokens",
  "reasoning_tokens",
  "cost_micro_usd",
  "unit_cost_micro_usd_per_m",
  "gen_tps",
  "avg_ttft_ms",
  "avg_latency_ms",
  "p95_latency_ms",
  "error_rate",
  "avg_output_tokens",
] as const;

const MODEL_FIGURES = [
  "requests",
  "total_tokens",
  "cost_micro_usd",
  "ttft_p50_ms",
  "ttft_p95_ms",
  "error_rate",
] as const;

function readModelRow(value: unknown): UsageModelRow | undefined {
  const record = looseRecord(value);
  if (!record) return undefined;
  const row: UsageModelRow = readFigures(record, MODEL_FIGURES);
  const provider = readText(record.provider);
  const model = readText(record.model);
  if (provider !== undefined) row.provider = provider;
  if (model !== undefined) row.model = model;
  return row;
}

export function readUsageSummary(value: unknown): UsageSummary | undefined {
  const record = looseRecord(value);
  if (!record) return undefined;
  const summary: UsageSummary = readFigures(record, SUMMARY_FIGURES);
  if (Array.isArray(record.models)) {
    summary.models = record.models.map(readModelRow).filter((row) => row !== undefined);
  }
  return summary;
}

/** The reply of `usageSummary`; undefined when it is not an object. */
export function readUsageSummaryReply(value: unknown): UsageSummaryReply | undefined {
  const record = looseRecord(value);
  if (!record) return undefined;
  const summary = readUsageSummary(record.summary);
  return summary ? { summary } : {};
}
