// The usage chip of the header: the ring's arc, the chip's figures and its tooltip lines.
import { formatCents, formatMicroUsd, formatTokens, formatUsd } from "../text/format";
import type { UsageSummary } from "../../gateway/types";
import type { AccountSnapshot } from "../types";

export const RING = { size: 18, center: 9, radius: 7.9, stroke: 2.2 } as const;
export const RING_CIRCUMFERENCE = 2 * Math.PI * RING.radius;

/** Dash offset of the ring's arc: the circumference at 0 %, nothing left at 100 % and above. */
export function ringDashOffset(percent: number): number {
  const p = Number.isFinite(percent) ? Math.min(100, Math.max(0, percent)) : 0;
  return RING_CIRCUMFERENCE * (1 - p / 100);
}

/** How full the context is: amber from 80 %, red from 95 %, when the composer offers compaction. */
export type ContextLevel = "normal" | "warn" | "full";
export const CONTEXT_WARN_PERCENT = 80;
export const CONTEXT_FULL_PERCENT = 95;

export function contextLevel(percent: number): ContextLevel {
  if (!(percent >= CONTEXT_WARN_PERCENT)) return "normal";
  return percent >= CONTEXT_FULL_PERCENT ? "full" : "warn";
}

/** The session cost as the chip shows it. */
export function chipCost(costUsd: number): string {
  return costUsd > 0 ? formatUsd(costUsd) : "$0.00";
}

const grouping = new Intl.NumberFormat("zh-CN", { maximumFractionDigits: 0 });

export function groupDigits(n: number): string {
  return grouping.format(Number.isFinite(n) ? n : 0);
}

/** The account's 30-day cost in its currency; "$0.00" without an account. */
export function recentCost(account: AccountSnapshot | null): string {
  if (!account) return "$0.00";
  const cents = account.usage.month_cost_cents;
  return account.usage.currency === "USD"
    ? formatUsd(cents / 100)
    : formatCents(cents, account.usage.currency);
}

export interface ChipFigures {
  contextTokens: number;
  percent: number;
  costUsd: number;
  account: AccountSnapshot | null;
  /** The Tallyscope section's summary, once loaded. */
  summary?: UsageSummary | null;
}

/** The 30-day figures: the summary's, written as the Tallyscope section writes them (the
 *  account's month cents are rounded to a cent), else the account's. */
function recentLine(f: ChipFigures): string {
  const tokens = f.summary?.total_tokens ?? f.account?.usage.month_tokens ?? 0;
  const cost = f.summary ? formatMicroUsd(f.summary.cost_micro_usd) : recentCost(f.account);
  return `近 30 天 tokens ${formatTokens(tokens)} · 近 30 天花费 ${cost}`;
}

/**
 * The tooltip's three lines. The account figures are the service's 720-hour summary (plus the
 * replies since), so the last line says "近 30 天" rather than "this month".
 */
export function chipTooltipLines(f: ChipFigures): string[] {
  return [
    `本会话上下文 ${groupDigits(f.contextTokens)} tokens · 已用 ${f.percent}%`,
    `本会话花费 ${chipCost(f.costUsd)}`,
    recentLine(f),
  ];
}
