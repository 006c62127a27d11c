import { describe, expect, it } from "vitest";

import { listMove, rovingMove } from "./roving";

describe("keyboard moves", () => {
  it.each([
    ["ArrowRight", 0, 3, 1],
    ["ArrowRight", 2, 3, 0],
    ["ArrowDown", 1, 3, 2],
    ["ArrowLeft", 0, 3, 2],
    ["ArrowUp", 2, 3, 1],
    ["Home", 2, 3, 0],
    ["End", 0, 3, 2],
    ["Enter", 1, 3, null],
    ["ArrowRight", 0, 0, null],
  ])("a tab row: %s from %i of %i → %s", (key, index, count, to) => {
    expect(rovingMove(key, index, count)).toBe(to);
  });

  it.each([
    ["ArrowDown", 0, 3, 1],
    ["ArrowDown", 2, 3, 2],
    ["ArrowUp", 0, 3, 0],
    ["ArrowUp", 2, 3, 1],
    ["Home", 2, 3, null],
    ["ArrowDown", 0, 0, null],
  ])("a list: %s from %i of %i → %s", (key, index, count, to) => {
    expect(listMove(key, index, count)).toBe(to);
  });
});
