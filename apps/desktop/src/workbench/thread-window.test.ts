import { describe, expect, it } from "vitest";

import { ESTIMATED_MESSAGE_PX, threadLayout, visibleRange } from "./thread-window";

const ids = Array.from({ length: 2000 }, (_, i) => "m" + i);

describe("long thread window", () => {
  it("lays out measured heights and estimates the rest", () => {
    const layout = threadLayout(["a", "b", "c"], new Map([["b", 300]]));
    expect(layout).toEqual({ offsets: [0, ESTIMATED_MESSAGE_PX, ESTIMATED_MESSAGE_PX + 300], total: 540 });
  });

  it.each([
    // 120 px each, a 600 px viewport and 240 px drawn beyond it on both sides
    ["the top", 0, { start: 0, end: 8 }],
    ["the middle", 100_000, { start: 831, end: 841 }],
    ["the end", 2000 * 120 - 600, { start: 1993, end: 2000 }],
    ["beyond the end", 10_000_000, { start: 1993, end: 2000 }],
  ])("draws only what is near the viewport at %s", (_name, top, range) => {
    const layout = threadLayout(ids, new Map());
    expect(visibleRange(layout, top, 600, 240)).toEqual(range);
  });

  it("an empty thread draws nothing", () => {
    expect(visibleRange(threadLayout([], new Map()), 0, 600)).toEqual({ start: 0, end: 0 });
  });
});
