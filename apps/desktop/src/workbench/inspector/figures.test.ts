import { describe, expect, it } from "vitest";

import { clockText, compactLimit, costText, groupDigits, stampText, usageRate } from "./figures";

describe("inspector figures", () => {
  it.each([
    [groupDigits(1234567), "1,234,567"],
    [compactLimit(128_000), "12.8万"],
    [compactLimit(1_000_000), "100万"],
    [compactLimit(0), "—"],
    [costText(0.004), "$0.0040"],
    [costText(0), "$0.00"],
    [costText(1.5), "$1.50"],
    [costText(0.01), "$0.01"],
    [usageRate(64_000, 128_000), "50%"],
    [usageRate(1_280_001, 128_000), "999%"],
    [usageRate(0, 128_000), "—"],
    [usageRate(5_000, 0), "—"],
    [stampText(new Date(2026, 0, 31, 9, 5).getTime()), "01/31 09:05"],
    [stampText(0), "—"],
    [clockText(new Date(2026, 11, 1, 23, 7).getTime()), "23:07"],
    [clockText(0), ""],
  ])("%s is %s", (shown, expected) => {
    expect(shown).toBe(expected);
  });
});
