import { describe, expect, it } from "vitest";

import { applyEngineEvent, ENGINE_RESTARTING } from "../agent/engine-health";
import { installTurnEndOnEngineExit } from "./engine-exit";
import { send } from "./send";
import { STALLED } from "./stall";
import { CONNECTION, deferred, harness, settle, type Harness, openTurn } from "./test-kit";

const RESTARTED = { url: "http://127.0.0.1:3", password: "q".repeat(48) };

function engineHarness(): Harness {
  const h = harness();
  h.k.wb.state.engine.connection.value = CONNECTION;
  h.k.wb.state.workspace.workspace.value = "/w";
  installTurnEndOnEngineExit(h.k);
  return h;
}

// The running send, wrapped: an async function would wait for a promise it returns.
async function prompt(h: Harness, text: string): Promise<{ done: Promise<unknown> }> {
  h.k.wb.state.conversation.composerText.value = text;
  const done = send(h.k);
  await settle();
  return { done };
}

const thread = (h: Harness) => h.k.wb.state.conversation.thread.value;

describe("a turn when the engine ends by itself", () => {
  it.each<[string, string, object[]]>([
    [
      "keeps what had streamed and adds the error reply",
      "partial answer",
      [
        { role: "assistant", text: "partial answer", streaming: false },
        { role: "system", text: ENGINE_RESTARTING, error: true },
      ],
    ],
    [
      "with nothing streamed, the placeholder becomes the error reply",
      "",
      [{ role: "assistant", text: ENGINE_RESTARTING, streaming: false, error: true }],
    ],
  ])("%s", async (_name, streamed, ending) => {
    const h = engineHarness();
    const { done } = await prompt(h, "hello");
    if (streamed) h.engine.callbacks.onText?.(streamed);
    h.engine.onPermissions([{ id: "per_1", permission: "bash" }]);
    expect(openTurn(h).pendingPermissions.value).toHaveLength(1);

    applyEngineEvent(h.k.wb, { kind: "exited", code: 137, signal: 9 });
    expect(h.engine.calls).toContain("close");
    expect(openTurn(h).pendingPermissions.value).toEqual([]);
    expect(thread(h).slice(1)).toMatchObject(ending);

    // The prompt request then fails as the connection drops: nothing more changes.
    h.engine.prompt.reject(new TypeError("Recv failure: Connection reset by peer"));
    await done;
    expect(thread(h).slice(1)).toMatchObject(ending);
    expect(thread(h)).toHaveLength(1 + ending.length);
    expect(openTurn(h).busy.value).toBe(false);
  });

  it.each([
    ["the host reports the exit a moment later", true, ENGINE_RESTARTING],
    ["no exit follows", false, "与内核的连接已中断"],
  ])("a request cut off before the exit is known: %s", async (_name, exits, text) => {
    const h = engineHarness();
    const { done } = await prompt(h, "hello");
    h.engine.callbacks.onText?.("partial");
    h.engine.prompt.reject(new TypeError("Recv failure: Connection reset by peer"));
    await settle();
    if (exits) applyEngineEvent(h.k.wb, { kind: "exited", code: null, signal: 9 });
    else h.fireTimers();
    await done;
    expect(thread(h).slice(1)).toMatchObject([
      { role: "assistant", text: "partial", streaming: false },
      { role: "system", text, error: true },
    ]);
  });

  it("a prompt sent during the restart waits for it, then goes on in the same engine session", async () => {
    const h = engineHarness();
    const { done: first } = await prompt(h, "one");
    h.engine.prompt.resolve({ text: "first", tools: 0, tokens: 1 });
    await first;

    applyEngineEvent(h.k.wb, { kind: "exited", code: 137, signal: 9 });
    h.engine.prompt = deferred();
    const { done: second } = await prompt(h, "two");
    expect(h.engine.calls.filter((c) => c.startsWith("sendPrompt"))).toHaveLength(1);

    applyEngineEvent(h.k.wb, { kind: "restarted", connection: RESTARTED });
    await settle();
    expect(h.k.wb.state.engine.connection.value).toEqual(RESTARTED);
    expect(h.engine.calls.filter((c) => c.startsWith("createSession"))).toHaveLength(1);
    expect(h.engine.calls).toContain("sendPrompt ses_1 two deepseek-v4-pro default build");
    h.engine.prompt.resolve({ text: "second", tools: 0, tokens: 1 });
    await second;
    expect(thread(h).at(-1)).toMatchObject({ text: "second", streaming: false });
  });

  it("a prompt waiting for the restart fails with the host's reason when it gives up", async () => {
    const h = engineHarness();
    applyEngineEvent(h.k.wb, { kind: "exited", code: 3, signal: null });
    const { done: waiting } = await prompt(h, "one");
    applyEngineEvent(h.k.wb, {
      kind: "failed",
      error: "无法启动 OpenCode 内核：内核在监听端口前退出（退出码 3）",
      repeatedExit: false,
    });
    await waiting;
    expect(thread(h).at(-1)).toMatchObject({
      role: "system",
      text: "内核无法启动：无法启动 OpenCode 内核：内核在监听端口前退出（退出码 3）",
      error: true,
    });
    expect(h.engine.calls).toEqual([]);
    expect(openTurn(h).busy.value).toBe(false);
  });
});

describe("a model that stops answering mid-turn", () => {
  it("a silent stream says it is still waiting; the next event takes that back", async () => {
    const h = engineHarness();
    const { done } = await prompt(h, "hello");
    h.engine.callbacks.onText?.("par");
    h.fireTimers();
    expect(openTurn(h).waiting.value).toBe(STALLED);
    h.engine.callbacks.onText?.("partial");
    expect(openTurn(h).waiting.value).toBeNull();

    // The engine's own time-out ends the turn: the partial reply stays, the error follows it.
    h.fireTimers();
    h.engine.prompt.resolve({
      text: "",
      tools: 0,
      tokens: 0,
      error: "Recv failure: Connection reset by peer",
    });
    await done;
    expect(thread(h).slice(1)).toMatchObject([
      { role: "assistant", text: "partial", streaming: false },
      {
        role: "system",
        text: "网络不可用，请稍后重试",
        detail: "Recv failure: Connection reset by peer",
        error: true,
      },
    ]);
    expect(openTurn(h).waiting.value).toBeNull();
  });
});
