import { describe, expect, it } from "vitest";

import type { ThreadMessage } from "../types";
import { turnOffers, turnRows, type TurnEntry } from "./undo-offers";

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

// "U1" is an engine turn's prompt that changed one file, "u" a prompt answered off the engine,
// "a" a reply, "!" a command-mode command's result.
const thread = (...names: string[]): ThreadMessage[] =>
  names.map((n, i) => {
    const id = `${n[0]}${i}`;
    if (n[0] === "U")
      return { id: `u-msg_${id}`, role: "user", text: "", created_at: 0, changedFiles: Number(n[1]) };
    if (n[0] === "u") return { id: `u-${id}`, role: "user", text: "", created_at: 0 };
    const commandRun = n[0] === "!" ? { command: "ls", code: 0, stdout: "", stderr: "" } : undefined;
    return { id, role: "assistant", text: "", created_at: 0, commandRun };
  });

describe("turnRows", () => {
  it.each([
    { name: "the row sits under the turn's reply", thread: thread("U1", "a"), at: ["a1"] },
    { name: "a prompt without a reply carries the row itself", thread: thread("U1"), at: ["u-msg_U0"] },
    {
      name: "a command-mode command after the turn keeps the row on the reply",
      thread: thread("U1", "a", "!"),
      at: ["a1"],
    },
    {
      name: "a reply off the engine does not carry an earlier turn's row",
      thread: thread("U1", "a", "u", "a"),
      at: ["a1"],
    },
    { name: "turns without changes have no row", thread: thread("U0", "a", "!", "U2", "a"), at: ["a4"] },
  ])("$name", ({ thread, at }) => expect([...turnRows(thread).keys()]).toEqual(at));
});
