import { describe, expect, it } from "vitest";

import { compactLimit, groupDigits, stampText, usageRate } from "./figures";

describe("inspector figures", () => {
  it.each([
    [groupDigits(1234567), "1,234,567"],
    [compactLimit(128_000), "128K"],
    [compactLimit(1_000_000), "1.0M"],
    [compactLimit(0), "—"],
    [usageRate(64_000, 128_000), "50%"],
    [usageRate(1_280_001, 128_000), "999%"],
    [usageRate(0, 128_000), "—"],
    [usageRate(5_000, 0), "—"],
    [stampText(new Date(2026, 0, 31, 9, 5).getTime()), "01/31 09:05"],
    [stampText(0), "—"],
  ])("%s is %s", (shown, expected) => {
    expect(shown).toBe(expected);
  });
});
