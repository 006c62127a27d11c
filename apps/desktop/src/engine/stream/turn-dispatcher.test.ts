import { describe, expect, it } from "vitest";

import { TurnDispatcher } from "./turn-dispatcher";

const S = "ses_1";

const assistant = (id: string) => ({
  type: "message.updated",
  properties: { sessionID: S, info: { id, role: "assistant" } },
});
const user = (id: string) => ({
  type: "message.updated",
  properties: { sessionID: S, info: { id, role: "user" } },
});
const part = (messageID: string, p: Record<string, unknown>, sessionID = S) => ({
  type: "message.part.updated",
  properties: { sessionID, part: { messageID, sessionID, ...p } },
});
const text = (messageID: string, id: string, value: string, sessionID = S) =>
  part(messageID, { id, type: "text", text: value }, sessionID);
const reasoning = (messageID: string, id: string, value: string) =>
  part(messageID, { id, type: "reasoning", text: value });
const tool = (messageID: string, toolName: unknown, state?: unknown) =>
  part(messageID, { id: "t", type: "tool", tool: toolName, state });
const delta = (messageID: string, partID: unknown, value: unknown, field = "text", sessionID = S) => ({
  type: "message.part.delta",
  properties: { sessionID, messageID, partID, field, delta: value },
});
const status = (value: unknown, sessionID = S) => ({
  type: "session.status",
  properties: { sessionID, status: value },
});
const sessionError = (error: unknown, sessionID = S) => ({
  type: "session.error",
  properties: { sessionID, error },
});

/** The reports of `batches` of events, each flushed at its end; a bare event is a batch of its own. */
function run(batches: unknown[]): string[] {
  const log: string[] = [];
  const dispatcher = new TurnDispatcher(S, {
    onText: (t) => log.push("text:" + t),
    onReasoning: (t) => log.push("reasoning:" + t),
    onTool: (p) => log.push(["tool", p.tool, p.status, p.callId, p.linkPath].filter((x) => x).join(":")),
    onError: (message) => log.push("error:" + message),
    onStatus: (s) => log.push("status:" + (s.type === "retry" ? `retry ${s.attempt} ${s.message}` : s.type)),
    onPermissionAsked: (r) => log.push("asked:" + r.id + ":" + r.permission),
    onPermissionReplied: (id) => log.push("replied:" + id),
    onChildSession: (id) => log.push("child:" + id),
    onChildTool: (session, p) => log.push(["child-tool", session, p.tool, p.status].join(":")),
    onCompacted: () => log.push("compacted"),
  });
  for (const batch of batches) {
    for (const event of Array.isArray(batch) ? batch : [batch]) dispatcher.dispatch(event);
    dispatcher.flush();
  }
  return log;
}

describe("TurnDispatcher", () => {
  it.each<[string, unknown[], string[]]>([
    [
      "snapshot then deltas",
      [assistant("m"), text("m", "p", "He"), delta("m", "p", "llo")],
      ["text:He", "text:Hello"],
    ],
    [
      "the user's echo is never reply text",
      [user("u"), text("u", "p", "my prompt"), delta("u", "p", "x")],
      [],
    ],
    [
      "parts before message.updated are dropped",
      [text("m", "p", "early"), assistant("m"), text("m", "p", "late")],
      ["text:late"],
    ],
    [
      "another session changes nothing",
      [assistant("m"), text("m", "p", "x", "other"), delta("m", "p", "y", "text", "other")],
      [],
    ],
    [
      "a delta on an unseen part starts it at the end",
      [assistant("m"), text("m", "a", "A"), delta("m", "b", "B")],
      ["text:A", "text:AB"],
    ],
    [
      "a later snapshot replaces accumulated deltas",
      [assistant("m"), delta("m", "a", "x"), delta("m", "a", "y"), text("m", "a", "final")],
      ["text:x", "text:xy", "text:final"],
    ],
    [
      "parts keep first-seen order when an earlier one grows",
      [assistant("m"), text("m", "a", "A"), text("m", "b", "B"), delta("m", "a", "1"), text("m", "a", "A12")],
      ["text:A", "text:AB", "text:A1B", "text:A12B"],
    ],
    [
      "text deltas of a reasoning part go to reasoning",
      [assistant("m"), reasoning("m", "r", ""), delta("m", "r", "think"), text("m", "p", "ok")],
      ["reasoning:", "reasoning:think", "text:ok"],
    ],
    [
      "reasoning deltas keep their own order",
      [
        assistant("m"),
        delta("m", "r1", "a", "reasoning"),
        delta("m", "r2", "b", "reasoning"),
        delta("m", "r1", "c", "text"),
      ],
      ["reasoning:a", "reasoning:ab", "reasoning:acb"],
    ],
    [
      "text spans every assistant message of the turn",
      [assistant("m1"), text("m1", "a", "one "), assistant("m2"), delta("m2", "b", "two")],
      ["text:one ", "text:one two"],
    ],
    [
      "tool with a status",
      [assistant("m"), tool("m", "bash", { status: "completed" })],
      ["tool:bash:completed"],
    ],
    [
      "tool without a status runs",
      [assistant("m"), tool("m", "edit"), tool("m", "read", { status: 3 })],
      ["tool:edit:running", "tool:read:running"],
    ],
    ["tool without a name is ignored", [assistant("m"), tool("m", undefined, { status: "running" })], []],
    [
      "a tool's call, and the link the engine plugin followed for it",
      [
        assistant("m"),
        part("m", {
          id: "t1",
          type: "tool",
          tool: "write",
          callID: "c1",
          state: { input: { linkPath: "a.sh" } },
        }),
        part("m", {
          id: "t2",
          type: "tool",
          tool: "read",
          callID: "c2",
          state: { input: { filePath: "b" } },
        }),
      ],
      ["tool:write:running:c1:a.sh", "tool:read:running:c2"],
    ],
    [
      "a retry and the work going on, after the text before them",
      [
        [
          assistant("m"),
          delta("m", "p", "Hel"),
          status({ type: "retry", attempt: 2, message: "Cannot connect" }),
        ],
        [status({ type: "busy" }), delta("m", "p", "lo")],
      ],
      ["text:Hel", "status:retry 2 Cannot connect", "status:busy", "text:Hello"],
    ],
    [
      "statuses of other sessions, idle and malformed ones are ignored",
      [
        status({ type: "retry", attempt: 1 }, "other"),
        status({ type: "idle" }),
        status("busy"),
        status(null),
      ],
      [],
    ],
    ["a retry without its figures", [status({ type: "retry" })], ["status:retry 1 "]],
    [
      "malformed deltas are ignored",
      [
        assistant("m"),
        delta("m", "p", 5),
        delta("m", 7, "x"),
        delta("m", "p", "y", "input"),
        delta("x", "p", "z"),
      ],
      [],
    ],
    [
      "other event types are ignored",
      [{ type: "session.idle", properties: { sessionID: S } }, { type: "x" }, null, "text"],
      [],
    ],
    [
      "a part without text is ignored",
      [assistant("m"), part("m", { id: "p", type: "text" }), part("m", { type: "text", text: "no id" })],
      [],
    ],
  ])("%s", (_name, events, log) => {
    expect(run(events)).toEqual(log);
  });

  it.each<[string, unknown[], string[]]>([
    [
      "deltas of one batch are reported once, with the text after the last",
      [
        [assistant("m"), text("m", "p", "a"), delta("m", "p", "b"), delta("m", "p", "c")],
        [delta("m", "p", "d")],
      ],
      ["text:abc", "text:abcd"],
    ],
    [
      "text and reasoning changed in one batch are reported once each",
      [
        [
          assistant("m"),
          delta("m", "r", "think", "reasoning"),
          delta("m", "p", "say"),
          delta("m", "r", "!", "text"),
        ],
      ],
      ["reasoning:think!", "text:say"],
    ],
    [
      "a tool report comes after the text that preceded it",
      [[assistant("m"), delta("m", "p", "look"), tool("m", "read"), delta("m", "p", " done")]],
      ["text:look", "tool:read:running", "text:look done"],
    ],
    [
      "an error report comes after the text that preceded it",
      [[assistant("m"), delta("m", "p", "par"), sessionError("boom"), delta("m", "p", "tial")]],
      ["text:par", "error:boom", "text:partial"],
    ],
    [
      "a part turned reasoning by its snapshot takes its later deltas along",
      [[assistant("m"), delta("m", "x", "a"), reasoning("m", "x", "why"), delta("m", "x", "?")]],
      ["reasoning:why?", "text:a"],
    ],
    ["a batch that changes nothing reports nothing", [[assistant("m")], []], []],
    [
      "permission requests of this session, asked and answered, in order with the text",
      [
        [
          assistant("m"),
          delta("m", "p", "go"),
          { type: "permission.asked", properties: { id: "per_1", sessionID: S, permission: "webfetch" } },
          { type: "permission.asked", properties: { id: "per_2", sessionID: "other", permission: "bash" } },
          { type: "permission.replied", properties: { requestID: "per_2", sessionID: "other" } },
          { type: "permission.replied", properties: { requestID: "per_1", sessionID: S, reply: "reject" } },
        ],
      ],
      ["text:go", "asked:per_1:webfetch", "replied:per_1"],
    ],
  ])("in batches: %s", (_name, batches, log) => {
    expect(run(batches)).toEqual(log);
  });

  it.each<[string, unknown, string]>([
    ["a text", "rate limited", "rate limited"],
    ["an empty text", "", "内核返回错误"],
    ["data.message", { name: "APIError", data: { message: "余额不足" }, message: "m" }, "余额不足"],
    ["message", { name: "E", message: "boom" }, "boom"],
    ["name", { name: "ProviderAuthError", data: {} }, "ProviderAuthError"],
    ["nothing usable", { data: { message: 3 } }, "内核返回错误"],
    ["absent", undefined, "内核返回错误"],
  ])("session.error with %s", (_name, error, message) => {
    expect(run([sessionError(error)])).toEqual(["error:" + message]);
  });

  it("ignores session errors of other sessions", () => {
    expect(run([sessionError("x", "other")])).toEqual([]);
  });

  it.each<[string, unknown[], string[]]>([
    [
      "a task names its subagent's session, whose calls and requests are the turn's",
      [
        assistant("m"),
        part("m", {
          id: "t",
          type: "tool",
          tool: "task",
          state: { status: "running", metadata: { sessionId: "ses_c" } },
        }),
        {
          type: "message.updated",
          properties: { sessionID: "ses_c", info: { id: "cm", role: "assistant" } },
        },
        part(
          "cm",
          { id: "ct", type: "tool", tool: "read", callID: "call_1", state: { status: "completed" } },
          "ses_c",
        ),
        { type: "permission.asked", properties: { id: "per_c", sessionID: "ses_c", permission: "bash" } },
        // The child's text is its own answer to the task, not the reply's.
        text("cm", "cp", "child text", "ses_c"),
      ],
      ["child:ses_c", "tool:task:running", "child-tool:ses_c:read:completed", "asked:per_c:bash"],
    ],
    [
      "a session created under this one is a subagent's, other sessions stay out",
      [
        { type: "session.created", properties: { info: { id: "ses_c", parentID: S } } },
        { type: "session.created", properties: { info: { id: "ses_x", parentID: "ses_other" } } },
        {
          type: "message.updated",
          properties: { sessionID: "ses_x", info: { id: "xm", role: "assistant" } },
        },
        part("xm", { id: "xt", type: "tool", tool: "read", state: { status: "running" } }, "ses_x"),
        { type: "permission.asked", properties: { id: "per_x", sessionID: "ses_x", permission: "bash" } },
      ],
      ["child:ses_c"],
    ],
  ])("subagents: %s", (_name, events, log) => {
    expect(run([events])).toEqual(log);
  });

  it("tells of the session's own compaction, after the text before it, and of no other session's", () => {
    const compacted = (sessionID: string) => ({ type: "session.compacted", properties: { sessionID } });
    expect(run([[assistant("m"), text("m", "p", "a"), compacted(S), compacted("other")]])).toEqual([
      "text:a",
      "compacted",
    ]);
  });
});
