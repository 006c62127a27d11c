import { describe, expect, it } from "vitest";

import type { EngineMessage, EngineProvider, EngineSession } from "../../engine/types";
import type { ModelEntry, ThreadMessage } from "../types";
import { engineSnapshot } from "./engine-snapshot";
import recorded from "./fixtures/engine-conversation.json";
import { localSnapshot, type LocalSnapshotInput } from "./local-snapshot";
import type { InspectorSnapshot } from "./snapshot";

const stats = (s: InspectorSnapshot) => Object.fromEntries(s.stats.map((r) => [r.label, r.value]));
const local = (ms: number) => {
  const d = new Date(ms);
  const two = (n: number) => String(n).padStart(2, "0");
  return `${two(d.getMonth() + 1)}/${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}`;
};

const session = recorded.session as EngineSession;
const messages = recorded.messages as EngineMessage[];
const providers = recorded.providers as EngineProvider[];

describe("engine snapshot", () => {
  const base = {
    conversationId: "local-1",
    engineModel: "deepseek-v4-pro",
    systemPrompt: "",
    providers,
    models: [{ id: "m-9", name: "", vendor: "", context: "32.0K" }],
  };

  it("sums the messages' tokens when the session's are all 0, and reads names and limit from the providers", () => {
    const snap = engineSnapshot({ ...base, session, messages, recordTitle: "列出文件" });
    expect(stats(snap)).toEqual({
      会话: "列出文件",
      消息数: "3",
      提供商: "Vantorix",
      模型: "DeepSeek V4 Pro",
      上下文限制: "128K",
      词元总数: "2,220",
      使用率: "2%",
      输入词元: "1,300",
      输出词元: "320",
      推理词元: "40",
      "缓存词元（读/写）": "500 / 60",
      用户消息: "1",
      助手消息: "2",
      总成本: "$0.0040",
      创建时间: local(1769850300000),
      最后活动: local(1769850360000),
    });
    expect(snap.messages.map((m) => [m.id, m.type, m.time])).toEqual([
      ["msg_u1", "user", 1769850300000],
      ["msg_a1", "assistant", 1769850310000],
      ["msg_a2", "assistant", 1769850360000],
    ]);
    expect(JSON.parse(snap.messages[1].json)).toEqual(messages[1]);
    expect(snap.exportPayload).toEqual({ info: session, messages });
    expect(snap.exportTitle).toBe("列出文件");
  });

  it.each([
    [
      "the session's own tokens win when they are not all 0; no record title",
      { ...session, tokens: { input: 10, output: 5, reasoning: 0, cache: { read: 0, write: 0 } } },
      { 会话: "Corvane", 词元总数: "15", 输入词元: "10", 输出词元: "5", 模型: "DeepSeek V4 Pro" },
    ],
    [
      "no session at all: defaults, the engine model, unknown provider by id",
      null,
      { 会话: "新的对话", 提供商: "Vantorix", 总成本: "$0.00", 创建时间: "—" },
    ],
    [
      "a provider id the listing lacks shows as the id; a model it lacks as its id, limit unknown",
      { ...session, model: { providerID: "acme", id: "m-9" } },
      { 提供商: "acme", 模型: "m-9", 上下文限制: "32.0K" },
    ],
    [
      "a configured model known only by its id takes its name and window from the catalogue",
      { ...session, model: { providerID: "vantorix", id: "m-9" } },
      { 模型: "M Nine", 上下文限制: "32.0K", 使用率: "7%" },
      [{ id: "vantorix", name: "Vantorix", models: { "m-9": { name: "m-9", limit: { context: 0 } } } }],
      [{ id: "m-9", name: "M Nine", vendor: "", context: "32.0K" }],
    ],
    [
      "neither the providers nor the catalogue know the window",
      { ...session, model: { providerID: "acme", id: "m-0" } },
      { 模型: "m-0", 上下文限制: "—", 使用率: "—" },
    ],
  ])("%s", (_, given, expected, listed?: EngineProvider[], models?: ModelEntry[]) => {
    const snap = engineSnapshot({
      ...base,
      ...(listed ? { providers: listed } : {}),
      ...(models ? { models } : {}),
      session: given as EngineSession | null,
      messages,
    });
    expect(stats(snap)).toMatchObject(expected);
  });

  it("names raw entries without an id or role by their index", () => {
    const snap = engineSnapshot({ ...base, session: null, messages: [{ parts: [] }, { info: { id: "x" } }] });
    expect(snap.messages.map((m) => [m.id, m.type, m.time])).toEqual([
      ["message-0", "message", 0],
      ["x", "message", 0],
    ]);
    expect(snap.exportPayload.info).toBeNull();
    expect(snap.exportTitle).toBe("session");
  });
});

describe("local snapshot", () => {
  const thread: ThreadMessage[] = [
    { id: "u-1", role: "user", text: "你好", created_at: 1769850300 },
    {
      id: "a-1",
      role: "assistant",
      text: "你好！",
      created_at: 1769850305,
      model: "Qwen",
      tokens: 64_000,
      cost_usd: 0.002,
    },
    { id: "err-1", role: "system", text: "失败", created_at: 1769850400, error: true },
  ];
  const models: ModelEntry[] = [
    { id: "deepseek-v4-pro", name: "DeepSeek V4 Pro", vendor: "DeepSeek", context: "128K" },
    { id: "qwen", name: "Qwen", vendor: "Qwen", context: "32.0K" },
  ];
  const input: LocalSnapshotInput = {
    conversationId: "local-1",
    record: { id: "local-1", title: "你好", updated_at: 1, messages: [] },
    thread,
    engineRunning: false,
    models,
    engineModel: "deepseek-v4-pro",
    chatModel: models[1],
  };

  it("a conversation the engine never saw: provider Vantorix, only the total counted", () => {
    const snap = localSnapshot(input);
    expect(stats(snap)).toEqual({
      会话: "你好",
      消息数: "3",
      提供商: "Vantorix",
      模型: "Qwen",
      上下文限制: "128K",
      词元总数: "64,000",
      使用率: "50%",
      输入词元: "0",
      输出词元: "0",
      推理词元: "0",
      "缓存词元（读/写）": "0 / 0",
      用户消息: "1",
      助手消息: "1",
      总成本: "$0.00",
      创建时间: local(1769850300000),
      最后活动: local(1769850400000),
    });
    expect(snap.systemPrompt).toBe("");
    expect(JSON.parse(snap.messages[1].json)).toEqual({
      info: {
        id: "a-1",
        role: "assistant",
        time: { created: 1769850305000 },
        model: "Qwen",
        tokens: 64000,
        cost: 0.002,
      },
      parts: [{ id: "a-1-text", type: "text", text: "你好！" }],
    });
    expect(JSON.parse(snap.messages[0].json).info).toEqual({
      id: "u-1",
      role: "user",
      time: { created: 1769850300000 },
    });
    expect(snap.exportPayload.session).toEqual({ ...input.record, messages: thread });
    expect(snap.exportPayload.messages).toEqual(snap.messages.map((m) => JSON.parse(m.json)));
  });

  it.each([
    ["engine running: the engine model's name", { engineRunning: true }, { 模型: "DeepSeek V4 Pro" }],
    [
      "no chat model and no entry: the engine model id",
      { chatModel: null, models: [] },
      { 模型: "deepseek-v4-pro", 上下文限制: "—" },
    ],
    [
      "a bare number as context is shown compactly and counted",
      { models: [{ ...models[0], context: 128000 as unknown as string }] },
      { 上下文限制: "128K", 使用率: "50%" },
    ],
    [
      "no record, empty thread",
      { record: undefined, thread: [] },
      { 会话: "新的对话", 消息数: "0", 创建时间: "—" },
    ],
  ])("%s", (_, change, expected) => {
    expect(stats(localSnapshot({ ...input, ...change }))).toMatchObject(expected);
  });

  it("without a record the export names the open id and falls back to the generic title", () => {
    const snap = localSnapshot({ ...input, record: undefined });
    expect(snap.exportPayload.session).toEqual({ id: "local-1", title: "新的对话" });
    expect(snap.exportTitle).toBe("corvane-session");
  });
});
