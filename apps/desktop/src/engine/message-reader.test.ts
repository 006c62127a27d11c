import { describe, expect, it } from "vitest";

import recorded from "./fixtures/recorded-turns.json";
import { readMessage, readPart, ToolTally, type MessagePart } from "./message-reader";

const ids = { id: "prt_1", messageID: "msg_1", sessionID: "ses_1" };
const tokens = { total: 9, input: 5, output: 3, reasoning: 1, cache: { read: 7, write: 2 } };

describe("readPart", () => {
  it.each<[string, unknown, Partial<MessagePart> | null]>([
    [
      "text",
      { ...ids, type: "text", text: "hi" },
      { kind: "text", id: "prt_1", messageId: "msg_1", text: "hi" },
    ],
    [
      "synthetic text",
      { ...ids, type: "text", text: "x", synthetic: true },
      { kind: "text", synthetic: true },
    ],
    ["a text snapshot still without its text", { ...ids, type: "text" }, null],
    [
      "reasoning",
      { ...ids, type: "reasoning", text: "why", time: { start: 1 } },
      { kind: "reasoning", text: "why" },
    ],
    [
      "a tool just announced: no input yet",
      { ...ids, type: "tool", callID: "c1", tool: "write", state: { status: "pending", input: {}, raw: "" } },
      { kind: "tool", callId: "c1", tool: "write", status: "pending", input: {}, output: "", title: "" },
    ],
    [
      "a command running, its output so far in the metadata",
      {
        ...ids,
        type: "tool",
        callID: "c1",
        tool: "bash",
        state: {
          status: "running",
          input: { command: "ls" },
          metadata: { output: "a\n" },
          time: { start: 10 },
        },
      },
      { status: "running", input: { command: "ls" }, metadata: { output: "a\n" }, start: 10 },
    ],
    [
      "a tool completed",
      {
        ...ids,
        type: "tool",
        callID: "c1",
        tool: "read",
        state: {
          status: "completed",
          input: { filePath: "a.txt" },
          output: "1: x",
          title: "a.txt",
          metadata: { truncated: false },
          time: { start: 10, end: 25 },
        },
      },
      { status: "completed", output: "1: x", title: "a.txt", start: 10, end: 25, error: "" },
    ],
    [
      "a tool failed",
      {
        ...ids,
        type: "tool",
        callID: "c1",
        tool: "grep",
        state: {
          status: "error",
          input: { pattern: "x" },
          error: "ripgrep failed",
          time: { start: 1, end: 2 },
        },
      },
      { status: "error", error: "ripgrep failed", output: "" },
    ],
    [
      "the link the app's engine plugin followed",
      { ...ids, type: "tool", tool: "write", state: { status: "running", input: { linkPath: "a.sh" } } },
      { linkPath: "a.sh" },
    ],
    ["a tool without a state has been called", { ...ids, type: "tool", tool: "edit" }, { status: "running" }],
    ["a tool without a name", { ...ids, type: "tool", state: { status: "running" } }, null],
    ["step start", { ...ids, type: "step-start", snapshot: "abc" }, { kind: "step-start" }],
    [
      "step finish, with tokens and cost",
      { ...ids, type: "step-finish", reason: "tool-calls", cost: 0.25, tokens },
      {
        kind: "step-finish",
        reason: "tool-calls",
        cost: 0.25,
        tokens: { input: 5, output: 3, reasoning: 1, cacheRead: 7, cacheWrite: 2 },
      },
    ],
    [
      "file",
      { ...ids, type: "file", mime: "image/png", filename: "a.png", url: "data:," },
      { kind: "file", mime: "image/png", filename: "a.png", url: "data:," },
    ],
    [
      "patch",
      { ...ids, type: "patch", hash: "h", files: ["/w/a", 3] },
      { kind: "patch", hash: "h", files: ["/w/a"] },
    ],
    [
      "subtask",
      { ...ids, type: "subtask", agent: "explore", description: "look", prompt: "find x" },
      { kind: "subtask", agent: "explore", description: "look", prompt: "find x" },
    ],
    ["agent", { ...ids, type: "agent", name: "plan" }, { kind: "agent", agent: "plan" }],
    ["a kind the app does not show", { ...ids, type: "compaction", auto: true }, null],
    ["no record", "text", null],
  ])("%s", (_name, raw, expected) => {
    const part = readPart(raw);
    if (expected === null) expect(part).toBeNull();
    else expect(part).toMatchObject(expected);
  });

  it("reads every part the real engine sent, live and stored", () => {
    for (const turn of Object.values(recorded)) {
      const live = turn.events.flatMap((e) => (e.type === "message.part.updated" ? [e.properties.part] : []));
      const stored = turn.messages.flatMap((m) => m.parts as unknown[]);
      for (const raw of [...live, ...stored]) {
        const part = readPart(raw);
        const { type, id } = raw as { type: string; id: string };
        expect(part, type).toMatchObject({ kind: type, id });
        if (part?.kind === "tool")
          expect(part.status).toBe((raw as { state: { status: string } }).state.status);
      }
    }
  });
});

describe("readMessage", () => {
  it.each<[string, unknown, unknown]>([
    [
      "an assistant message",
      {
        info: { id: "msg_1", role: "assistant", time: { created: 5 }, modelID: "m", cost: 0.5, tokens },
        parts: [{ ...ids, type: "step-start" }, { ...ids, type: "text" }, 7],
      },
      {
        id: "msg_1",
        role: "assistant",
        created: 5,
        modelId: "m",
        cost: 0.5,
        error: null,
        parts: [{ kind: "step-start" }],
      },
    ],
    [
      "a stopped turn",
      { info: { id: "msg_1", role: "assistant", error: { name: "MessageAbortedError", data: {} } } },
      { error: { text: "内核返回错误", aborted: true }, parts: [] },
    ],
    ["no id", { info: { role: "user" } }, null],
    ["another role", { info: { id: "msg_1", role: "system" } }, null],
  ])("%s", (_name, raw, expected) => {
    const message = readMessage(raw);
    if (expected === null) expect(message).toBeNull();
    else expect(message).toMatchObject(expected as object);
  });
});

describe("ToolTally", () => {
  it("counts each part id once, and parts without ids each", () => {
    const tally = new ToolTally();
    const tool = (id: string, status: string) =>
      readPart({ id, type: "tool", tool: "bash", state: { status } })!;
    expect(tally.add([tool("a", "pending")])).toBe(true);
    expect(tally.add([tool("a", "running"), tool("a", "completed")])).toBe(false);
    expect(tally.add([tool("b", "running"), readPart({ type: "text", text: "x" })!])).toBe(true);
    tally.add([tool("", "running"), tool("", "running")]);
    expect(tally.count).toBe(4);
  });
});
