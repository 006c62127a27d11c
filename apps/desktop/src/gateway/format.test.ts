import { describe, expect, it } from "vitest";

import { parseContextLimit } from "./context-limit";
import { toFixedHalfUp } from "./decimal";
import {
  formatCents,
  formatLatency,
  formatMicroUsd,
  formatRate,
  formatSpeed,
  formatTokens,
  formatUsd,
} from "./format";

describe("toFixedHalfUp", () => {
  it.each<[number, number, string]>([
    [1.005, 2, "1.01"],
    [0.125, 2, "0.13"],
    [2.5, 0, "3"],
    [999.999, 0, "1000"],
    [0.00005, 4, "0.0001"],
    [1e-7, 4, "0.0000"],
    [1.5e21, 0, "1500000000000000000000"],
    [-1.005, 2, "-1.01"],
    [-0.00001, 2, "0.00"],
    [0, 4, "0.0000"],
    [12, 1, "12.0"],
  ])("%d to %d decimals → %s", (value, decimals, text) => {
    expect(toFixedHalfUp(value, decimals)).toBe(text);
  });
});

describe("formatters", () => {
  it.each<[string, string, string]>([
    ["formatCents 312 CNY", formatCents(312), "¥3.12"],
    ["formatCents 12 USD", formatCents(12, "USD"), "$0.1200"],
    ["formatCents 0", formatCents(0), "¥0.0000"],
    ["formatCents other code", formatCents(100, "EUR"), "¥1.00"],
    ["formatCents non-number", formatCents("312"), "¥0.0000"],
    ["formatUsd 1", formatUsd(1), "$1.00"],
    ["formatUsd 0.5", formatUsd(0.5), "$0.5000"],
    ["formatUsd halves up", formatUsd(1.005), "$1.01"],
    ["formatUsd null", formatUsd(null), "$0.0000"],
    ["formatTokens 999", formatTokens(999), "999"],
    ["formatTokens 1000", formatTokens(1000), "1.0K"],
    ["formatTokens 12800", formatTokens(12_800), "12.8K"],
    ["formatTokens 182400", formatTokens(182_400), "182K"],
    ["formatTokens 999999", formatTokens(999_999), "1000K"],
    ["formatTokens 1000000", formatTokens(1_000_000), "1.0M"],
    ["formatTokens 12345678", formatTokens(12_345_678), "12M"],
    ["formatTokens 1050 halves up", formatTokens(1_050), "1.1K"],
    ["formatTokens undefined", formatTokens(undefined), "0"],
    ["formatMicroUsd 1234", formatMicroUsd(1234), "$0.0012"],
    ["formatMicroUsd 25e6", formatMicroUsd(25_000_000), "$25.00"],
    ["formatMicroUsd 10000 (one cent)", formatMicroUsd(10_000), "$0.01"],
    ["formatMicroUsd 0", formatMicroUsd(0), "$0"],
    ["formatMicroUsd negative", formatMicroUsd(-5), "$0"],
    ["formatRate 0.005", formatRate(0.005), "0.50%"],
    ["formatRate 0.42", formatRate(0.42), "42.0%"],
    ["formatRate 0", formatRate(0), "0%"],
    ["formatRate absent", formatRate(undefined), "0%"],
    ["formatSpeed 42.25", formatSpeed(42.25), "42.3 tok/s"],
    ["formatSpeed 0", formatSpeed(0), "—"],
    ["formatLatency 850.4", formatLatency(850.4), "850ms"],
    ["formatLatency 1500", formatLatency(1500), "1.50s"],
    ["formatLatency 0", formatLatency(0), "—"],
  ])("%s", (_label, actual, expected) => {
    expect(actual).toBe(expected);
  });
});

describe("parseContextLimit", () => {
  it.each<[unknown, number]>([
    ["128K", 128_000],
    ["1M", 1_000_000],
    ["1.1M", 1_100_000],
    ["32,768", 32_768],
    ["200 k tokens", 200_000],
    ["约 64K", 64_000],
    ["", 0],
    [undefined, 0],
    ["unknown", 0],
    ["0K", 0],
    ["1.2.3K", 0],
    [131072, 131_072],
  ])("%s → %d", (context, tokens) => {
    expect(parseContextLimit(context)).toBe(tokens);
  });
});
