import { describe, expect, it } from "vitest";

import { PartTexts } from "./part-texts";

describe("PartTexts", () => {
  it("always equals the parts joined in first-seen order", () => {
    // A fixed pseudo-random mix of snapshots and deltas over five parts, checked against a plain join.
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648);
    const texts = new PartTexts();
    const order: string[] = [];
    const model = new Map<string, string>();
    for (let step = 0; step < 2000; step++) {
      const id = "p" + (next() % 5);
      const piece = String.fromCharCode(0x4e00 + (next() % 50)) + step;
      if (!model.has(id)) order.push(id);
      let joined: string;
      if (next() % 4 === 0) {
        model.set(id, piece);
        joined = texts.set(id, piece);
      } else {
        model.set(id, (model.get(id) ?? "") + piece);
        joined = texts.append(id, piece);
      }
      expect(joined).toBe(order.map((part) => model.get(part)).join(""));
    }
  });
});
