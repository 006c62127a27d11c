import { describe, expect, it } from "vitest";

import { PartTexts } from "./part-texts";

describe("PartTexts", () => {
  // A fixed pseudo-random mix of snapshots and deltas over five parts, checked against a plain
  // join: parts taken at random each step, or long runs of deltas to one part (as a model streams)
  // broken by a rare switch or snapshot.
  it.each<[string, number, number]>([
    ["parts mixed at random", 1, 4],
    ["long runs on one part", 150, 300],
  ])("always equals the parts joined in first-seen order: %s", (_name, switchOneIn, snapshotOneIn) => {
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648);
    const texts = new PartTexts();
    const order: string[] = [];
    const model = new Map<string, string>();
    let id = "p0";
    for (let step = 0; step < 2000; step++) {
      if (next() % switchOneIn === 0) id = "p" + (next() % 5);
      const piece = String.fromCharCode(0x4e00 + (next() % 50)) + step;
      if (!model.has(id)) order.push(id);
      if (next() % snapshotOneIn === 0) {
        model.set(id, piece);
        texts.set(id, piece);
      } else {
        model.set(id, (model.get(id) ?? "") + piece);
        texts.append(id, piece);
      }
      // Read now and then, as a view reads once per batch of events.
      if (next() % 3 === 0) {
        expect(texts.text).toBe(order.map((part) => model.get(part)).join(""));
        const { list, count } = texts.pieces;
        expect(list.slice(0, count).join("")).toBe(texts.text);
      }
    }
    expect(texts.text).toBe(order.map((part) => model.get(part)).join(""));
  });
});
