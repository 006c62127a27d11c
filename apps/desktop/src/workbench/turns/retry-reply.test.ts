import { describe, expect, it } from "vitest";

import { readVersions, VERSIONS_KEY, withVersions } from "../history/reply-versions";
import type { ThreadMessage } from "../types";
import { turnStateOf } from "../turn-state";
import { versionsAt } from "./message-offers";
import { installRetryPick, retryReply, retryWithPickedModel } from "./retry-reply";
import { send } from "./send";
import { CONNECTION, deferred, harness, settle, type Harness } from "./test-kit";

const thread = (h: Harness) => h.k.wb.state.conversation.thread.value;

async function answer(h: Harness, run: () => Promise<unknown>, result: { text: string; error?: string }) {
  h.engine.prompt = deferred();
  const done = run();
  await settle();
  h.engine.prompt.resolve({ tools: 0, tokens: 1, ...result });
  await done;
}

describe("retry of the last reply", () => {
  it("takes the turn back in the engine, sends its prompt again and keeps the old reply as version 1", async () => {
    const h = harness();
    const { state } = h.k.wb;
    state.engine.connection.value = CONNECTION;
    state.workspace.workspace.value = "/w";
    state.conversation.composerText.value = "question";
    await answer(h, () => send(h.k), { text: "", error: "simulated failure 500" });
    const [first, failed] = thread(h);
    expect(failed.error).toBe(true);
    h.turnFiles.files[first.id.slice(2)] = [];

    h.engine.calls = [];
    await answer(h, () => retryReply(h.k, failed.id), { text: "an answer" });
    expect(h.engine.calls[0]).toBe(`revertSession ses_1 ${first.id.slice(2)}`);
    expect(h.engine.calls.some((c) => c.startsWith("sendPrompt ses_1 question"))).toBe(true);
    const [prompt, reply] = thread(h);
    expect(thread(h)).toHaveLength(2);
    expect(prompt.id).not.toBe(first.id);
    expect(reply).toMatchObject({ text: "an answer" });
    expect(prompt.replies?.map((r) => [r.text, r.error])).toEqual([[failed.text, true]]);
    expect(versionsAt(thread(h), 1)).toEqual({ turn: prompt.id.slice(2), versions: prompt.replies });

    // A second retry adds the first answer as version 2; the thread read back after a restart
    // gets all of them again.
    await answer(h, () => retryReply(h.k, reply.id), { text: "another answer" });
    const kept = readVersions(h.storage.get(VERSIONS_KEY) ?? "");
    const key = thread(h)[0].id.slice(2);
    expect(kept.ses_1[key].map((r) => r.text)).toEqual([failed.text, "an answer"]);
    const rebuilt: ThreadMessage[] = [{ id: "u-" + key, role: "user", text: "question", created_at: 1 }];
    expect(withVersions(h.k.wb.deps.settings, "ses_1", rebuilt)[0].replies?.length).toBe(2);
  });

  it("a reply that is not the last, or a turn still running, is not retried", async () => {
    const h = harness();
    const { state } = h.k.wb;
    state.engine.connection.value = CONNECTION;
    state.workspace.workspace.value = "/w";
    state.conversation.composerText.value = "one";
    await answer(h, () => send(h.k), { text: "first" });
    state.conversation.composerText.value = "two";
    await answer(h, () => send(h.k), { text: "second" });
    h.engine.calls = [];
    await retryReply(h.k, thread(h)[1].id);
    turnStateOf(state, state.conversation.openId.value).busy.value = true;
    await retryReply(h.k, thread(h)[3].id);
    expect(h.engine.calls).toEqual([]);
  });
});

describe("retry with a model from the picker", () => {
  it.each([
    { name: "another model chosen: retried", model: "qwen-max", retried: true },
    { name: "the picker closed on the same model: dropped", model: "deepseek-v4-pro", retried: false },
  ])("$name", async ({ model, retried }) => {
    const h = harness();
    const { state } = h.k.wb;
    state.engine.connection.value = CONNECTION;
    state.workspace.workspace.value = "/w";
    state.conversation.composerText.value = "one";
    await answer(h, () => send(h.k), { text: "first" });
    const stop = installRetryPick(h.k);
    retryWithPickedModel(h.k, thread(h)[1].id);
    expect(state.views.modelPicker.value).toBe(true);
    h.engine.calls = [];
    h.engine.prompt = deferred();
    state.engine.engineModel.value = model;
    state.views.modelPicker.value = false;
    await settle();
    expect(state.views.retryPick.value).toBeNull();
    expect(h.engine.calls.some((c) => c.startsWith(`sendPrompt ses_1 one ${model}`))).toBe(retried);
    h.engine.prompt.resolve({ text: "again", tools: 0, tokens: 1 });
    await settle();
    stop();
  });
});

it.each([
  ["not JSON", "{", {}],
  ["another format", JSON.stringify({ format: 2, sessions: { s: { t: [{ text: "x" }] } } }), {}],
  [
    "entries without text dropped",
    JSON.stringify({ format: 1, sessions: { s: { t: [{ text: "x", error: true }, { tools: 1 }], u: [] } } }),
    { s: { t: [{ text: "x", error: true, created_at: 0 }] } },
  ],
])("kept versions read from %s", (_name, text, sessions) => {
  expect(readVersions(text)).toEqual(sessions);
});
