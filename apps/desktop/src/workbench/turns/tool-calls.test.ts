import { describe, expect, it } from "vitest";

import recorded from "../../engine/fixtures/recorded-turns.json";
import { readPart, type ToolItem } from "../../engine/message-reader";
import type { EngineMessage } from "../../engine/types";
import { threadFromEngine } from "../history/rebuild";
import { callState, placesOf, replyPieces, summarize, withCall, type CallState } from "./tool-calls";

const WORKSPACE = "/tmp/corvane-engine/workspace";
type Turn = { events: { type: string; properties: { part?: unknown } }[]; messages: unknown[] };
const turns = recorded as unknown as Record<string, Turn>;

/** The calls as the stream leaves them: every tool update of the turn folded in, in order. */
function streamed(turn: Turn): ToolItem[][] {
  const seen: ToolItem[][] = [];
  let calls: ToolItem[] = [];
  for (const event of turn.events) {
    if (event.type !== "message.part.updated") continue;
    const part = readPart(event.properties.part);
    if (part?.kind !== "tool") continue;
    calls = withCall(calls, part);
    seen.push(calls);
  }
  return seen;
}

const restored = (turn: Turn) =>
  threadFromEngine(turn.messages as EngineMessage[]).flatMap((m) => m.calls ?? []);

describe("a reply's tool calls", () => {
  it.each(Object.keys(turns))(
    "%s: streamed updates replace their row, and the restore has the same rows",
    (name) => {
      const updates = streamed(turns[name]);
      const last = updates[updates.length - 1];
      // One row per call from its first update on: pending, running and the end are the same row.
      expect(updates.map((calls) => calls.length)).toEqual(
        updates.map((_, i) => new Set(updates[i].map((c) => c.id)).size),
      );
      expect(last.map((c) => c.id)).toEqual(restored(turns[name]).map((c) => c.id));
      const shown = (calls: ToolItem[]) =>
        calls.map((c) => ({ state: callState(c), ...summarize(c, WORKSPACE) }));
      expect(shown(last)).toEqual(shown(restored(turns[name])));
    },
  );

  const tool = (fields: Partial<ToolItem>): ToolItem => ({
    id: "prt_1",
    messageId: "msg_1",
    kind: "tool",
    callId: "call_1",
    tool: "bash",
    status: "completed",
    input: {},
    output: "",
    error: "",
    title: "",
    metadata: {},
    ...fields,
  });
  const recordedCall = (turn: string, toolName: string) => {
    const calls = restored(turns[turn]);
    const call = calls.find((c) => c.tool === toolName);
    if (!call) throw new Error(toolName + " not recorded");
    return call;
  };

  it.each<[string, ToolItem, Set<string>, CallState, Partial<ReturnType<typeof summarize>>]>([
    [
      "recorded write",
      recordedCall("write", "write"),
      new Set(),
      "done",
      {
        name: "write",
        target: "out.txt",
        files: [expect.objectContaining({ path: "out.txt", added: 1, removed: 0 })],
      },
    ],
    [
      "recorded read",
      recordedCall("readrun", "read"),
      new Set(),
      "done",
      { target: "notes.txt", figure: "第 1–2 行" },
    ],
    [
      "recorded command",
      recordedCall("readrun", "bash"),
      new Set(),
      "done",
      { target: "ls", figure: "退出码 0", folder: "" },
    ],
    [
      "recorded failed search",
      recordedCall("grep", "grep"),
      new Set(),
      "failed",
      { target: "TODO", figure: "" },
    ],
    [
      "a call whose card is open",
      tool({ status: "running", tool: "write", input: { filePath: "/etc/hosts", content: "a\nb\n" } }),
      new Set(["call_1"]),
      "waiting",
      {
        target: "/etc/hosts",
        files: [expect.objectContaining({ path: "/etc/hosts", added: 2, removed: 0 })],
      },
    ],
    [
      "a rejected call",
      tool({ status: "error", error: "The user rejected permission to use this specific tool call." }),
      new Set(),
      "rejected",
      {},
    ],
    [
      "a command in another folder",
      tool({ status: "running", input: { command: "make", workdir: WORKSPACE + "/sub" } }),
      new Set(["call_other"]),
      "running",
      { target: "make", folder: "sub", figure: "" },
    ],
    [
      "an edit with the engine's counts",
      tool({
        tool: "edit",
        input: { filePath: WORKSPACE + "/a.ts" },
        metadata: { diff: "@@ -1 +1 @@\n-x\n+y", filediff: { additions: 3, deletions: 2 } },
      }),
      new Set(),
      "done",
      { target: "a.ts", files: [expect.objectContaining({ added: 3, removed: 2 })] },
    ],
    [
      "a search's matches",
      tool({ tool: "glob", input: { pattern: "*.md" }, output: "/w/a.md\n/w/b.md\n" }),
      new Set(),
      "done",
      { figure: "2 个匹配", matches: ["/w/a.md", "/w/b.md"] },
    ],
    [
      "a fetch",
      tool({ tool: "webfetch", input: { url: "https://example.org/" }, output: "x".repeat(2048) }),
      new Set(),
      "done",
      { target: "https://example.org/", figure: "2.0 KB" },
    ],
    [
      "a todo list while the model still sends it",
      tool({
        tool: "todowrite",
        status: "pending",
        input: {
          todos: [
            { content: "读", status: "in_progress" },
            { content: "写", status: "pending" },
          ],
        },
      }),
      new Set(),
      "running",
      { target: "读", figure: "0/2" },
    ],
    [
      "a todo list as the engine kept it, a cancelled entry counting as neither",
      tool({
        tool: "todowrite",
        input: { todos: [] },
        metadata: {
          todos: [
            { content: "读", status: "completed" },
            { content: "写", status: "completed" },
            { content: "删", status: "cancelled" },
            { content: "测", status: "pending" },
          ],
        },
      }),
      new Set(),
      "done",
      { target: "", figure: "2/3" },
    ],
    [
      "a subagent at work",
      tool({
        tool: "task",
        status: "running",
        input: { description: "读一个文件", prompt: "read: a.txt", subagent_type: "general" },
        metadata: { sessionId: "ses_child" },
      }),
      new Set(),
      "running",
      { target: "general · 读一个文件" },
    ],
    [
      "a question waiting for its answer",
      tool({
        tool: "question",
        status: "running",
        input: { questions: [{ header: "颜色", question: "选哪个？", options: [{ label: "红" }] }] },
      }),
      new Set(),
      "running",
      { target: "颜色", figure: "" },
    ],
    [
      "a question answered with two choices",
      tool({
        tool: "question",
        input: { questions: [{ header: "", question: "选哪些？", options: [], multiple: true }] },
        metadata: { answers: [["红", "蓝"]] },
      }),
      new Set(),
      "done",
      { target: "选哪些？", figure: "红、蓝" },
    ],
    [
      "a skipped question",
      tool({ tool: "question", status: "error", error: "The user dismissed this question" }),
      new Set(),
      "rejected",
      {},
    ],
    [
      "a tool of no row of its own",
      tool({ tool: "skill", title: "Loaded skill" }),
      new Set(),
      "done",
      { name: "skill", target: "Loaded skill" },
    ],
  ])("%s", (_, call, waiting, state, summary) => {
    expect(callState(call, waiting)).toBe(state);
    expect(summarize(call, WORKSPACE)).toMatchObject(summary);
  });

  it("a call still running once its reply has ended was left behind, unless it waits on the user", () => {
    expect(callState(tool({ status: "running" }), new Set(), true)).toBe("failed");
    expect(callState(tool({ status: "pending" }), new Set(["call_1"]), true)).toBe("waiting");
    expect(callState(tool({ status: "completed" }), new Set(), true)).toBe("done");
  });

  it("names an MCP tool by its server", () => {
    expect(summarize(tool({ tool: "docs_search" }), WORKSPACE, ["docs"]).name).toBe("docs · search");
  });

  const text = (id: string, value: string) => ({
    id,
    messageId: "m",
    kind: "text" as const,
    text: value,
    synthetic: false,
  });
  const shape = (pieces: ReturnType<typeof replyPieces>) =>
    pieces.map((p) => (p.kind === "text" ? p.text : p.calls.map((c) => c.id)));

  it.each<[string, Parameters<typeof placesOf>[0], string, (string | string[])[]]>([
    [
      "text, a call, more text",
      [text("t1", "Reading."), tool({ id: "a" }), text("t2", "Done.")],
      "Reading.\n\nDone.",
      ["Reading.", ["a"], "\n\nDone."],
    ],
    [
      "calls before any text sit above it",
      [tool({ id: "a" }), tool({ id: "b" }), text("t", "Done.")],
      "Done.",
      [["a", "b"], "Done."],
    ],
    [
      "a call's updates keep its first place",
      [tool({ id: "a" }), text("t", "x"), tool({ id: "a", status: "completed" })],
      "x",
      [["a"], "x"],
    ],
    [
      "the engine's own text counts for nothing",
      [{ ...text("s", "reminder"), synthetic: true }, tool({ id: "a" }), text("t", "y")],
      "y",
      [["a"], "y"],
    ],
    [
      "calls at the end follow the text",
      [text("t", "Let me check."), tool({ id: "a" })],
      "Let me check.",
      ["Let me check.", ["a"]],
    ],
  ])("places: %s", (_, parts, joined, pieces) => {
    const calls = [...parts]
      .flatMap((p) => (p.kind === "tool" ? [p] : []))
      .filter((c, i, all) => all.findIndex((d) => d.id === c.id) === i);
    expect(shape(replyPieces(joined, calls, placesOf(parts, "\n\n")))).toEqual(pieces);
  });

  it("a call of no known place, or past the text's end, is clamped into it", () => {
    expect(shape(replyPieces("abc", [tool({ id: "a" }), tool({ id: "b" })], { b: 99 }))).toEqual([
      ["a"],
      "abc",
      ["b"],
    ]);
    expect(shape(replyPieces("", [], {}))).toEqual([""]);
  });
});
