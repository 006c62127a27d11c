import { describe, expect, it } from "vitest";

import { BUSY_ENTER_KEY, installQueue, queueOf, setBusyEnter, submitComposer } from "./queue-steps";
import { CONNECTION, deferred, harness, settle } from "./test-kit";
import { newConversation } from "./conversations";
import type { SendResult } from "./ports";
import { turnStateOf } from "../turn-state";

describe("the queue across a restart", () => {
  it("comes back paused, per conversation, with the choice of what Enter does", () => {
    const before = harness();
    const { state } = before.k.wb;
    const uninstall = installQueue(before.k.wb);
    state.conversation.openId.value = "c1";
    turnStateOf(state, "c1").busy.value = true;
    for (const text of ["one", "two"]) {
      state.conversation.composerText.value = text;
      submitComposer(before.k);
    }
    setBusyEnter(before.k.wb, "steer");
    uninstall();
    expect(state.conversation.composerText.value).toBe("");

    const after = harness();
    for (const [key, value] of before.storage) after.storage.set(key, value);
    installQueue(after.k.wb);
    const queue = queueOf(after.k.wb, "c1");
    expect(queue.items.map((m) => m.text)).toEqual(["one", "two"]);
    expect(queue.paused).toBe(true);
    expect(queueOf(after.k.wb, "c2").items).toEqual([]);
    expect(after.k.wb.state.conversation.busyEnter.value).toBe("steer");
    expect(after.storage.get(BUSY_ENTER_KEY)).toBe("steer");
  });
});

describe("queues of several conversations", () => {
  it("each sends its next message when its own turn ends, whether its tab is open or not", async () => {
    const h = harness();
    const { state } = h.k.wb;
    state.engine.connection.value = CONNECTION;
    state.workspace.workspace.value = "/w";
    const start = async (session: string, text: string) => {
      h.engine.nextSessions.push(session);
      h.engine.turns.set(session, { prompt: deferred<SendResult>() });
      newConversation(h.k);
      state.conversation.composerText.value = text;
      submitComposer(h.k);
      await settle();
      return state.conversation.openId.value!;
    };
    const a = await start("ses_a", "first a");
    state.conversation.composerText.value = "queued a";
    submitComposer(h.k);
    const b = await start("ses_b", "first b");
    expect(queueOf(h.k.wb, a).items.map((m) => m.text)).toEqual(["queued a"]);
    // b is open and still running; a's turn ends and its queue sends on in the background.
    const next = deferred<SendResult>();
    h.engine.turns.get("ses_a")!.prompt!.resolve({ text: "a done", tools: 0, tokens: 1 });
    h.engine.turns.set("ses_a", { prompt: next });
    await settle();
    expect(queueOf(h.k.wb, a).items).toEqual([]);
    expect(h.engine.calls.filter((c) => c.startsWith("sendPrompt ses_a"))).toHaveLength(2);
    expect(turnStateOf(state, a).busy.value).toBe(true);
    expect(state.conversation.openId.value).toBe(b);
    expect(
      state.conversation.conversations.value.find((c) => c.id === a)?.messages.map((m) => m.text),
    ).toContain("queued a");
    next.resolve({ text: "", tools: 0, tokens: 0 });
    h.engine.turns.get("ses_b")!.prompt!.resolve({ text: "", tools: 0, tokens: 0 });
    await settle();
  });
});
