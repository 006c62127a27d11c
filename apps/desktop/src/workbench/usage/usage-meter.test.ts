import { describe, expect, it } from "vitest";

import { demoAccount } from "../preview/preview-data";
import type { AccountSnapshot } from "../types";
import { chipCost, chipTooltipLines, contextLevel, RING_CIRCUMFERENCE, ringDashOffset } from "./usage-meter";

describe("usage ring", () => {
  it.each<[number, number]>([
    [0, RING_CIRCUMFERENCE],
    [50, RING_CIRCUMFERENCE / 2],
    [100, 0],
    [140, 0],
    [-5, RING_CIRCUMFERENCE],
    [NaN, RING_CIRCUMFERENCE],
  ])("%d %% leaves a dash offset of %f", (percent, offset) => {
    expect(ringDashOffset(percent)).toBeCloseTo(offset, 9);
  });

  it.each([
    [79.9, "normal"],
    [80, "warn"],
    [94, "warn"],
    [95, "full"],
    [130, "full"],
    [NaN, "normal"],
  ])("at %d %% reads %s", (percent, level) => {
    expect(contextLevel(percent)).toBe(level);
  });

  it("goes round a circle of radius 7.9", () => {
    expect(RING_CIRCUMFERENCE).toBeCloseTo(49.637, 3);
  });
});

const usd = (tokens: number, cents: number): AccountSnapshot => {
  const a = demoAccount("");
  return { ...a, usage: { currency: "USD", month_tokens: tokens, month_cost_cents: cents } };
};

describe("chip tooltip", () => {
  it.each<[string, Parameters<typeof chipTooltipLines>[0], string[]]>([
    [
      "no account, empty conversation",
      { contextTokens: 0, percent: 0, costUsd: 0, account: null },
      ["本会话上下文 0 tokens · 已用 0%", "本会话花费 $0.00", "近 30 天 tokens 0 · 近 30 天花费 $0.00"],
    ],
    [
      "signed in (dollars)",
      { contextTokens: 64000, percent: 50, costUsd: 0.0123, account: usd(1_234_567, 2550) },
      [
        "本会话上下文 64,000 tokens · 已用 50%",
        "本会话花费 $0.0123",
        "近 30 天 tokens 1.2M · 近 30 天花费 $25.50",
      ],
    ],
    [
      "preview account in yuan",
      { contextTokens: 386, percent: 0, costUsd: 0.0012, account: demoAccount("") },
      [
        "本会话上下文 386 tokens · 已用 0%",
        "本会话花费 $0.0012",
        "近 30 天 tokens 182K · 近 30 天花费 ¥3.12",
      ],
    ],
    [
      "with the section's summary, its figures as the section writes them",
      {
        contextTokens: 5680,
        percent: 4,
        costUsd: 0.0134,
        account: usd(0, 0),
        summary: { total_tokens: 24_391, cost_micro_usd: 11_078 },
      },
      [
        "本会话上下文 5,680 tokens · 已用 4%",
        "本会话花费 $0.0134",
        "近 30 天 tokens 24.4K · 近 30 天花费 $0.01",
      ],
    ],
  ])("%s", (_name, figures, lines) => {
    expect(chipTooltipLines(figures)).toEqual(lines);
  });

  it.each<[number, string]>([
    [0, "$0.00"],
    [-1, "$0.00"],
    [2.5, "$2.50"],
  ])("chip cost of %d is %s", (cost, text) => {
    expect(chipCost(cost)).toBe(text);
  });
});
