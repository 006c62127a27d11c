import { describe, expect, it } from "vitest";

import {
  afterTurn,
  editQueued,
  moveQueued,
  readQueues,
  resumeQueue,
  writeQueues,
  type MessageQueue,
  type TurnEvent,
} from "./queue";

const a = { id: "a", text: "first" };
const b = { id: "b", text: "second" };
const running: MessageQueue = { items: [a, b], paused: false };
const paused: MessageQueue = { items: [a, b], paused: true };
const empty: MessageQueue = { items: [], paused: false };

describe("the queue when a turn ends", () => {
  const table: [string, MessageQueue, TurnEvent, string | null, string[], boolean][] = [
    // queue, event → sent, left, paused
    ["an ended turn sends the next in order", running, "end", "a", ["b"], false],
    ["a failed turn pauses", running, "failure", null, ["a", "b"], true],
    ["a stopped turn pauses", running, "stop", null, ["a", "b"], true],
    ["a restart pauses", running, "restart", null, ["a", "b"], true],
    ["a paused queue stays paused after an ended turn", paused, "end", null, ["a", "b"], true],
    ["an empty queue never pauses", empty, "failure", null, [], false],
  ];
  it.each(table)("%s", (_, queue, event, sent, left, isPaused) => {
    const step = afterTurn(queue, event);
    expect(step.send?.id ?? null).toBe(sent);
    expect(step.queue.items.map((m) => m.id)).toEqual(left);
    expect(step.queue.paused).toBe(isPaused);
  });

  it("resuming sends the first and runs again", () => {
    const step = resumeQueue(paused);
    expect(step.send).toBe(a);
    expect(step.queue).toEqual({ items: [b], paused: false });
  });
});

describe("editing the queue", () => {
  it.each([
    ["down", "a", 1, ["b", "a"]],
    ["up", "b", -1, ["b", "a"]],
    ["up at the top stays", "a", -1, ["a", "b"]],
    ["down at the bottom stays", "b", 1, ["a", "b"]],
  ])("moves %s", (_, id, delta, order) => {
    expect(moveQueued(running, id, delta).items.map((m) => m.id)).toEqual(order);
  });

  it("an edit to blank removes the message", () => {
    expect(editQueued(running, "a", "  ").items).toEqual([b]);
    expect(editQueued(running, "a", "new").items[0]).toEqual({ id: "a", text: "new" });
  });
});

describe("stored queues", () => {
  it("read back what was written, per conversation, dropping empty ones", () => {
    const text = writeQueues({ c1: paused, c2: empty });
    expect(readQueues(text)).toEqual({ c1: paused });
    expect(writeQueues({ c2: empty })).toBe("");
  });

  it("keeps a message's mentions and images", () => {
    const files = [
      { type: "file" as const, mime: "text/plain", url: "file:///w/a.md", filename: "a.md" },
      { type: "file" as const, mime: "image/png", url: "data:image/png;base64,iVBO", filename: "s.png" },
    ];
    const queue = { items: [{ id: "m", text: "看 @a.md", files }], paused: true };
    expect(readQueues(writeQueues({ c: queue }))).toEqual({ c: queue });
    // A stored part missing a field is left out; the message keeps the rest.
    const broken = writeQueues({
      c: { items: [{ id: "m", text: "t", files: [{ mime: "image/png" }] as never }], paused: false },
    });
    expect(readQueues(broken)).toEqual({ c: { items: [{ id: "m", text: "t" }], paused: false } });
  });

  it.each(["", "{", "[]", '{"format":9,"queues":{}}', '{"format":1,"queues":{"c":{"items":[{"id":1}]}}}'])(
    "unreadable %j reads as none",
    (text) => expect(readQueues(text)).toEqual({}),
  );
});
