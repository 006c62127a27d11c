// What the Tallyscope section shows: the usage grid, the per-model table, the connected keys and
// the account rows. A figure the service did not send, or sent malformed, reads "—".
import type { Figure, ProviderKey, UsageModelRow, UsageSummary } from "../../gateway/types";
import { formatLatency, formatMicroUsd, formatRate, formatSpeed, formatTokens } from "../text/format";
import type { AccountSnapshot } from "../types";
import { keyStateLine } from "../picker/keys";

export type { UsageSummary };

export const TALLYSCOPE_NOTE = "由 Tallyscope 按网关实际用量统计，缓存与推理 tokens 单独计量。";
export const MODEL_TABLE_ROWS = 6;

function shown(value: Figure | undefined, format: (n: number) => string): string {
  return typeof value === "number" ? format(value) : "—";
}

const plain = (n: number) => String(n);

export interface GridCell {
  label: string;
  value: string;
  hint?: string;
}

export function usageGridCells(s: UsageSummary): GridCell[] {
  return [
    { label: "总 tokens", value: shown(s.total_tokens, formatTokens) },
    { label: "请求数", value: shown(s.requests, plain) },
    { label: "输入 tokens", value: shown(s.input_tokens, formatTokens) },
    { label: "输出 tokens", value: shown(s.output_tokens, formatTokens) },
    {
      label: "缓存命中",
      value: shown(s.cache_hit_rate, formatRate),
      hint: shown(s.cached_tokens, formatTokens),
    },
    { label: "推理 tokens", value: shown(s.reasoning_tokens, formatTokens) },
    { label: "花费", value: shown(s.cost_micro_usd, formatMicroUsd) },
    { label: "单价", value: shown(s.unit_cost_micro_usd_per_m, (n) => formatMicroUsd(n) + "/M") },
    { label: "生成速度", value: shown(s.gen_tps, formatSpeed) },
    { label: "首字延迟", value: shown(s.avg_ttft_ms, formatLatency) },
    { label: "平均延迟", value: shown(s.avg_latency_ms, formatLatency) },
    { label: "P95 延迟", value: shown(s.p95_latency_ms, formatLatency) },
    { label: "错误率", value: shown(s.error_rate, formatRate) },
    // An average: below 1,000 formatTokens shows the plain number, which would carry every decimal.
    { label: "平均输出", value: shown(s.avg_output_tokens, (n) => formatTokens(Math.round(n))) },
  ];
}

interface ModelColumn {
  heading: string;
  /** Columns that only a richer service sends; hidden when no row has the field. */
  field?: keyof UsageModelRow;
  cell(row: UsageModelRow): string;
}

const MODEL_COLUMNS: ModelColumn[] = [
  { heading: "模型", cell: (r) => r.model || "—" },
  { heading: "请求", cell: (r) => shown(r.requests, plain) },
  { heading: "tokens", cell: (r) => shown(r.total_tokens, formatTokens) },
  { heading: "花费", cell: (r) => shown(r.cost_micro_usd, formatMicroUsd) },
  { heading: "首字中位", field: "ttft_p50_ms", cell: (r) => shown(r.ttft_p50_ms, formatLatency) },
  { heading: "首字 P95", field: "ttft_p95_ms", cell: (r) => shown(r.ttft_p95_ms, formatLatency) },
  { heading: "错误率", field: "error_rate", cell: (r) => shown(r.error_rate, formatRate) },
];

export interface ModelTable {
  headings: string[];
  rows: { key: string; title: string; cells: string[] }[];
}

/** The first six model rows; null when the summary has none. */
export function modelTable(s: UsageSummary): ModelTable | null {
  const models = (s.models ?? []).slice(0, MODEL_TABLE_ROWS);
  if (!models.length) return null;
  const columns = MODEL_COLUMNS.filter((c) => !c.field || models.some((r) => r[c.field!] !== undefined));
  return {
    headings: columns.map((c) => c.heading),
    rows: models.map((r, i) => ({
      key: String(i),
      title: (r.provider ?? "") + " / " + (r.model ?? ""),
      cells: columns.map((c) => c.cell(r)),
    })),
  };
}

export interface KeyRow {
  id: string;
  name: string;
  state: string;
  on: boolean;
}

export function keyRows(keys: ProviderKey[]): KeyRow[] {
  return keys.map((k, i) => ({
    id: k.id || String(i),
    name: k.provider_name || k.provider || "—",
    state: keyStateLine(k),
    on: k.status !== "revoked",
  }));
}

export interface AccountRow {
  label: string;
  value: string;
  mono?: boolean;
}

/** `engineBase` is the gateway base handed to the engine. */
export function accountRows(account: AccountSnapshot | null, engineBase: string): AccountRow[] {
  return [
    { label: "账号", value: account?.user.email || "—" },
    { label: "方案", value: account?.subscription.name || "Free" },
    { label: "网关", value: account?.gateway.base_url || engineBase || "—", mono: true },
    { label: "应用密钥", value: account?.gateway.key_masked || "—", mono: true },
  ];
}

/** What stands in the section's body: the grid, or one of two lines without a summary. */
export function summaryLine(summary: UsageSummary | null, loading: boolean): string | null {
  if (summary) return null;
  return loading ? "读取中…" : "登录后显示 Tallyscope 指标";
}
