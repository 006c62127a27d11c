import { describe, expect, it } from "vitest";

import { coversView, ESTIMATED_MESSAGE_PX, threadLayout, visibleRange } from "./thread-window";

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

  it.each([
    // 120 px each, a 600 px viewport, 240 px wanted beyond it on both sides
    ["just drawn for this viewport", { start: 831, end: 841 }, 100_000, true],
    ["scrolled a little within the margin", { start: 825, end: 847 }, 100_200, true],
    ["scrolled up past the margin", { start: 831, end: 841 }, 99_800, false],
    ["scrolled down past the margin", { start: 831, end: 841 }, 100_200, false],
    ["far away", { start: 831, end: 841 }, 10_000, false],
    ["at the top, drawn from the first", { start: 0, end: 8 }, 0, true],
    ["at the end, drawn to the last", { start: 1993, end: 2000 }, 10_000_000, true],
    ["drawn past a thread that got shorter", { start: 1993, end: 2005 }, 10_000_000, false],
  ])("knows when a scrolled viewport needs new drawing: %s", (_name, drawn, top, covered) => {
    const layout = threadLayout(ids, new Map());
    expect(coversView(layout, drawn, top, 600, 240)).toBe(covered);
  });
});
