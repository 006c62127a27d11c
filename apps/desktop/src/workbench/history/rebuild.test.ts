import { describe, expect, it } from "vitest";

import type { EngineMessage } from "../../engine/types";
import { threadFromEngine } from "./rebuild";

const T = 1_700_000_000_000;
const user = (id: string, text: string, extra: object = {}): EngineMessage => ({
  info: { id, role: "user", time: { created: T } },
  parts: [{ id: "prt_" + id, type: "text", text, ...extra }],
});
const assistant = (id: string, parts: object[], info: object = {}): EngineMessage => ({
  info: {
    id,
    role: "assistant",
    parentID: "msg_u",
    modelID: "deepseek-v4-pro",
    time: { created: T + 2000 },
    tokens: { input: 100, output: 20, reasoning: 5, cache: { read: 0, write: 0 } },
    ...info,
  },
  parts: parts as EngineMessage["parts"],
});
const tool = (name: string, status: string, state: object = {}) => ({
  type: "tool",
  tool: name,
  state: { status, input: {}, ...state },
});

describe("thread rebuilt from engine messages", () => {
  it.each<[string, EngineMessage[], object[]]>([
    [
      "a user message's images, and not its other files",
      [
        {
          info: { id: "msg_u", role: "user", time: { created: T } },
          parts: [
            { id: "p1", type: "text", text: "看图" },
            {
              id: "p2",
              type: "file",
              mime: "image/png",
              url: "data:image/png;base64,iVBO",
              filename: "s.png",
            },
            { id: "p3", type: "file", mime: "text/plain", url: "file:///w/a.md", filename: "a.md" },
          ],
        } as EngineMessage,
      ],
      [
        {
          id: "u-msg_u",
          role: "user",
          text: "看图",
          created_at: T / 1000,
          images: [{ type: "file", mime: "image/png", url: "data:image/png;base64,iVBO", filename: "s.png" }],
        },
      ],
    ],
    [
      "text parts joined, step parts ignored",
      [
        user("msg_u", "你好 world"),
        assistant("msg_a", [
          { type: "step-start" },
          { type: "text", text: "第一段" },
          { type: "text", text: "second" },
        ]),
      ],
      [
        { id: "u-msg_u", role: "user", text: "你好 world", created_at: T / 1000 },
        {
          id: "a-msg_a",
          role: "assistant",
          text: "第一段\n\nsecond",
          tools: 0,
          tokens: 120,
          model: "OpenCode · deepseek-v4-pro",
        },
      ],
    ],
    [
      "reasoning kept apart from the text",
      [
        user("msg_u", "q"),
        assistant("msg_a", [
          { type: "reasoning", text: "想一想" },
          { type: "text", text: "答" },
        ]),
      ],
      [{ role: "user" }, { text: "答", reasoning: "想一想" }],
    ],
    [
      "tool parts in every state count, steps of one turn make one reply",
      [
        user("msg_u", "q"),
        assistant("msg_a1", [
          tool("read", "completed", { output: "x" }),
          tool("grep", "error", { error: "no" }),
        ]),
        assistant(
          "msg_a2",
          [tool("edit", "pending"), tool("bash", "running"), { type: "text", text: "done" }],
          {
            tokens: { input: 300, output: 30 },
          },
        ),
      ],
      [{ role: "user" }, { id: "a-msg_a1", text: "done", tools: 4, tokens: 330 }],
    ],
    [
      "a command the engine ran for the user becomes a command block",
      [
        user("msg_u", "The following tool was executed by the user", { synthetic: true }),
        assistant("msg_a", [
          tool("bash", "completed", { input: { command: "ls" }, output: "a.txt\n", metadata: { exit: 0 } }),
        ]),
      ],
      [
        {
          id: "sh-msg_a",
          text: "a.txt\n",
          tools: 1,
          commandRun: { command: "ls", code: 0, stdout: "a.txt\n", stderr: "" },
        },
      ],
    ],
    [
      "an error message shows its text in error style",
      [
        user("msg_u", "q"),
        assistant("msg_a", [{ type: "reasoning", text: "r" }], {
          error: { name: "APIError", data: { message: "余额不足" } },
        }),
      ],
      [{ role: "user" }, { text: "余额不足", error: true, reasoning: "r" }],
    ],
    [
      "an error without a message",
      [user("msg_u", "q"), assistant("msg_a", [], { error: { name: "UnknownError" } })],
      [{ role: "user" }, { text: "内核返回错误", error: true }],
    ],
    [
      "an aborted message keeps what it had, not as a failure",
      [
        user("msg_u", "q"),
        assistant("msg_a", [{ type: "text", text: "半句" }], {
          error: { name: "MessageAbortedError", data: { message: "The operation was aborted." } },
        }),
      ],
      [{ role: "user" }, { text: "半句" }],
    ],
    [
      "an aborted message with no text",
      [user("msg_u", "q"), assistant("msg_a", [], { error: { name: "MessageAbortedError", data: {} } })],
      [{ role: "user" }, { text: "（已停止）" }],
    ],
    [
      "a finished reply without text",
      [user("msg_u", "q"), assistant("msg_a", [tool("read", "completed")])],
      [{ role: "user" }, { text: "（模型没有返回文本）", tools: 1 }],
    ],
    [
      "records without an id and unknown roles are skipped",
      [{ info: { role: "user" }, parts: [] }, { parts: [] }, user("msg_u", "q")],
      [{ id: "u-msg_u" }],
    ],
  ])("%s", (_name, messages, expected) => {
    const thread = threadFromEngine(messages);
    expect(thread).toHaveLength(expected.length);
    expected.forEach((fields, i) => expect(thread[i]).toMatchObject(fields));
  });
});
