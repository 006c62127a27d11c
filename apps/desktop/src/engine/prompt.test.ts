import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { startLoopbackServer, type LoopbackServer } from "../testing/loopback-server";
import type { EngineConnection } from "./connection";
import { sendPrompt, summarizeAnswer } from "./prompt";
import type { EngineMessage, PermissionRequest } from "./types";

let server: LoopbackServer;
let connection: EngineConnection;

beforeAll(async () => {
  server = await startLoopbackServer();
  connection = { url: server.origin, password: "pw" };
});
afterAll(() => server.close());

const answer: EngineMessage = {
  info: {
    id: "msg_2",
    role: "assistant",
    tokens: { input: 120, output: 30, reasoning: 50, cache: { read: 900 } },
  },
  parts: [
    { type: "step-start" },
    { type: "text", text: "first" },
    { type: "tool", tool: "bash" },
    { type: "reasoning", text: "hidden" },
    { type: "text", text: "second" },
    { type: "text" },
    { type: "tool", tool: "edit" },
  ],
};

describe("summarizeAnswer", () => {
  it("digests text, tools with their calls, and tokens", () => {
    const call = expect.objectContaining({ kind: "tool" });
    expect(summarizeAnswer(answer)).toEqual({
      text: "first\nsecond",
      tools: 2,
      calls: [call, call],
      tokens: 150,
    });
  });

  it.each<[string, unknown, string | undefined]>([
    ["a text", "quota exceeded", "quota exceeded"],
    ["an object with data.message", { name: "APIError", data: { message: "余额不足" } }, "余额不足"],
    ["an object without data.message", { name: "MessageAbortedError", data: {} }, "内核返回错误"],
    ["none", undefined, undefined],
  ])("reads the error from %s", (_name, error, expected) => {
    const result = summarizeAnswer({ info: { error } });
    expect(result.error).toBe(expected);
    expect("error" in result).toBe(expected !== undefined);
  });

  it.each<[string, EngineMessage | null]>([
    ["no answer", null],
    ["no parts array", { info: { tokens: { input: 1 } }, parts: "x" as never }],
  ])("counts %s as having no parts", (_name, value) => {
    expect(summarizeAnswer(value)).toMatchObject({ text: "", tools: 0 });
  });
});

describe("sendPrompt", () => {
  it.each<[string, "default" | "low" | "high", "build" | "plan", Record<string, unknown>]>([
    ["default effort sends no variant", "default", "build", {}],
    ["high effort sends the variant", "high", "plan", { variant: "high" }],
  ])("%s", async (_name, effort, agent, extra) => {
    server.setHandler(() => ({ body: JSON.stringify(answer) }));
    const result = await sendPrompt(connection, "ses 1", "/w", "你好", "m-1", effort, undefined, agent);
    expect(result.text).toBe("first\nsecond");
    const request = server.requests[server.requests.length - 1];
    expect(request.method + " " + request.url).toBe("POST /session/ses%201/message?directory=%2Fw");
    expect(JSON.parse(request.body)).toEqual({
      messageID: expect.stringMatching(/^msg_/),
      parts: [{ type: "text", text: "你好" }],
      model: { providerID: "vantorix", modelID: "m-1" },
      agent,
      ...extra,
    });
  });

  it("polls permissions while the turn runs and ends with an empty list", async () => {
    const pending = [
      { id: "per_1", sessionID: "ses_1", permission: "bash" },
      { id: "per_9", sessionID: "ses_9", permission: "edit" },
    ];
    let polls = 0;
    server.setHandler((request) => {
      if (request.url.startsWith("/permission")) {
        polls++;
        // The second poll fails; polling goes on.
        return polls === 2 ? { status: 500, body: "" } : { body: JSON.stringify(pending) };
      }
      return new Promise((resolve) => setTimeout(() => resolve({ body: JSON.stringify(answer) }), 2000));
    });
    const lists: PermissionRequest[][] = [];
    const result = await sendPrompt(connection, "ses_1", "/w", "run", "m", "default", (list) =>
      lists.push(list),
    );
    expect(result.tools).toBe(2);
    expect(polls).toBeGreaterThanOrEqual(3);
    expect(lists.length).toBeGreaterThanOrEqual(2);
    expect(lists.slice(0, -1).every((list) => list.length === 1 && list[0].id === "per_1")).toBe(true);
    expect(lists[lists.length - 1]).toEqual([]);

    // No poll reaches the callback after the final empty list.
    const seen = lists.length;
    await new Promise((resolve) => setTimeout(resolve, 1000));
    expect(lists).toHaveLength(seen);
  });

  it("ends with an empty permission list when the prompt fails", async () => {
    server.setHandler((request) =>
      request.url.startsWith("/permission")
        ? { body: "[]" }
        : { status: 400, body: '{"message":"unknown model"}' },
    );
    const lists: PermissionRequest[][] = [];
    await expect(
      sendPrompt(connection, "s", "/w", "x", "m", "default", (list) => lists.push(list)),
    ).rejects.toThrow("unknown model");
    expect(lists[lists.length - 1]).toEqual([]);
  });
});
