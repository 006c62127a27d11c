// Money, count, rate and time figures shown wherever tokens or cost appear.
import { numberOr0, toFixedHalfUp } from "./decimal";

function amountText(amount: number): string {
  return toFixedHalfUp(amount, amount < 1 ? 4 : 2);
}

/** Cents to "$" (USD) or "¥" (any other code), 4 decimals below 1, else 2. */
export function formatCents(cents: unknown, currency = "CNY"): string {
  const amount = numberOr0(cents) / 100;
  return (currency === "USD" ? "$" : "¥") + amountText(amount);
}

export function formatUsd(dollars: unknown): string {
  return "$" + amountText(numberOr0(dollars));
}

/** 999 → "999", 12,800 → "12.8K", 182,400 → "182K", 1,000,000 → "1.0M", 12,345,678 → "12M". */
export function formatTokens(count: unknown): string {
  const n = numberOr0(count);
  if (n >= 1_000_000) return toFixedHalfUp(n / 1_000_000, n >= 10_000_000 ? 0 : 1) + "M";
  if (n >= 1_000) return toFixedHalfUp(n / 1_000, n >= 100_000 ? 0 : 1) + "K";
  return String(n);
}

/** Millionths of a dollar: "$0" for none, 4 decimals below a cent, else 2. */
export function formatMicroUsd(micro: unknown): string {
  const n = numberOr0(micro);
  if (n <= 0) return "$0";
  const dollars = n / 1_000_000;
  return "$" + toFixedHalfUp(dollars, dollars < 0.01 ? 4 : 2);
}

/** A fraction as a percentage: 0.005 → "0.50%", 0.42 → "42.0%". */
export function formatRate(fraction: unknown): string {
  const f = numberOr0(fraction);
  if (f <= 0) return "0%";
  return toFixedHalfUp(f * 100, f < 0.01 ? 2 : 1) + "%";
}

export function formatSpeed(tokensPerSecond: unknown): string {
  const n = numberOr0(tokensPerSecond);
  return n <= 0 ? "—" : toFixedHalfUp(n, 1) + " tok/s";
}

/** 850.4 → "850ms", 1500 → "1.50s". */
export function formatLatency(ms: unknown): string {
  const n = numberOr0(ms);
  if (n <= 0) return "—";
  return n >= 1000 ? toFixedHalfUp(n / 1000, 2) + "s" : toFixedHalfUp(n, 0) + "ms";
}
