import { describe, expect, it } from "vitest";

import { turnOffers, type TurnEntry } from "./undo-offers";

// "a3" changed three files; "b0" none; a trailing "~" marks an undone turn.
const turns = (...names: string[]): TurnEntry[] =>
  names.map((n) => ({ key: n.replace("~", "").slice(0, 1), files: Number(n[1]), undone: n.endsWith("~") }));

describe("turnOffers", () => {
  it.each([
    {
      name: "the only turn offers undo of itself",
      turns: turns("a1"),
      offers: [{ kind: "undo", keys: ["a"] }],
    },
    {
      name: "an earlier turn undoes the later ones too, latest first; a turn without files offers nothing",
      turns: turns("a1", "b0", "c2"),
      offers: [{ kind: "undo", keys: ["c", "a"] }, null, { kind: "undo", keys: ["c"] }],
    },
    {
      name: "undone turns restore up to themselves; the next undone turn is named for the engine",
      turns: turns("a1", "b2~", "c0~", "d1~"),
      offers: [
        { kind: "undo", keys: ["a"] },
        { kind: "restore", keys: ["b"], next: "c" },
        null,
        { kind: "restore", keys: ["b", "d"], next: null },
      ],
    },
    {
      name: "after a new prompt the undone turns are gone from the engine: no restore",
      turns: turns("a1~", "b1"),
      offers: [null, { kind: "undo", keys: ["b"] }],
    },
  ])("$name", ({ turns, offers }) => expect(turnOffers(turns)).toEqual(offers));
});
