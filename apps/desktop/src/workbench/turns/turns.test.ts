import { describe, expect, it } from "vitest";

import { readPart, type ToolItem } from "../../engine/message-reader";
import type { ModelEntry } from "../types";
import { compactConversation, NOTHING_TO_COMPACT } from "./compaction";
import { closeConversation, newConversation, openConversation } from "./conversations";
import { directMessages, directUsage, DIRECT_SYSTEM_PROMPT } from "./direct-turn";
import { NO_TEXT_REPLY } from "./labels";
import { answerPermission } from "./permissions";
import { loadSavedRules, removeRule } from "./saved-rules";
import { chooseTurnRoute, send } from "./send";
import { NO_FOLDER_FOR_COMMAND, NO_OUTPUT } from "./command-step";
import { stopTurn } from "./stop";
import { dismissNotice, SHARED_FOLDER_NOTICE } from "./shared-folder";
import type { PermissionRequest } from "./labels";
import { CONNECTION, deferred, harness, settle, type Harness, openTurn } from "./test-kit";
import { failureOffers, retryTurn } from "./retry";
import { GATEWAY_UNREACHABLE } from "../text/error-text";
import type { SendResult } from "./ports";
import { shownError, turnStateOf } from "../turn-state";

const MODEL: ModelEntry = {
  id: "m-1",
  name: "Model One",
  vendor: "V",
  input_usd_per_mtok: 2,
  output_usd_per_mtok: 8,
};

/** A tool part's update as the stream reads it; the call's id is the part's. */
const toolPart = (id: string, tool: string, status: string, input: Record<string, unknown> = {}) =>
  readPart({ id, messageID: "m", type: "tool", tool, callID: id, state: { status, input } }) as ToolItem;

function withEngine(h: Harness, workspace = "/w") {
  h.k.wb.state.engine.connection.value = CONNECTION;
  h.k.wb.state.workspace.workspace.value = workspace;
}

function withGateway(h: Harness) {
  h.k.wb.state.account.gatewayKey.value = " key ";
  h.k.wb.state.engine.catalogue.value = [MODEL];
  h.k.wb.state.engine.chatModel.value = MODEL.id;
}

function type(h: Harness, text: string) {
  h.k.wb.state.conversation.composerText.value = text;
}

const thread = (h: Harness) => h.k.wb.state.conversation.thread.value;
const last = (h: Harness) => thread(h)[thread(h).length - 1];

describe("send", () => {
  it("does nothing while busy or with blank text, and keeps the text", async () => {
    const h = harness();
    openTurn(h).busy.value = true;
    type(h, "hello");
    await send(h.k);
    type(h, "   ");
    openTurn(h).busy.value = false;
    await send(h.k);
    expect(thread(h)).toEqual([]);
    expect(h.k.wb.state.conversation.composerText.value).toBe("   ");
  });

  it.each([
    ["engine and workspace", true, "/w", true, "engine"],
    ["engine without a workspace, gateway up", true, "", true, "direct"],
    ["no engine, gateway up", false, "/w", true, "direct"],
    ["nothing", false, "", false, "preview"],
  ])("route: %s → %s", (_name, engine, workspace, gateway, route) => {
    const h = harness();
    if (engine) h.k.wb.state.engine.connection.value = CONNECTION;
    h.k.wb.state.workspace.workspace.value = workspace;
    if (gateway) withGateway(h);
    expect(chooseTurnRoute(h.k)).toBe(route);
  });
});

describe("engine turn", () => {
  it.each([
    ["the result's text", "final", "streamed", "final"],
    ["the streamed text when the result has none", "", "streamed", "streamed"],
    ["the fixed text when neither has any", "", "", NO_TEXT_REPLY],
  ])("finishes with %s", async (_name, resultText, streamed, expected) => {
    const h = harness();
    withEngine(h);
    type(h, "a prompt that is longer than twenty-eight characters");
    const done = send(h.k);
    await settle();
    if (streamed) h.engine.callbacks.onText?.(streamed);
    h.engine.prompt.resolve({ text: resultText, tools: 0, tokens: 42 });
    await done;
    expect(last(h)).toMatchObject({
      role: "assistant",
      text: expected,
      tokens: 42,
      streaming: false,
      model: "OpenCode · deepseek-v4-pro",
    });
    expect(h.engine.calls).toContain(
      "sendPrompt ses_1 a prompt that is longer than twenty-eight characters deepseek-v4-pro default build",
    );
    const conversation = h.k.wb.state.conversation.conversations.value[0];
    expect(conversation.title).toBe("a prompt that is longer than");
    // the engine's session is named for the history list before the prompt goes out
    const calls = h.engine.calls.map((c) => c.split(" ")[0]);
    expect(calls.indexOf("renameSession")).toBeLessThan(calls.indexOf("sendPrompt"));
    expect(h.engine.calls).toContain("renameSession ses_1 a prompt that is longer than");
    expect(conversation).toMatchObject({ session: "ses_1", workspace: "/w" });
    expect(h.k.wb.state.conversation.sessionCosts.value[conversation.id]).toBe(0.25);
    expect(openTurn(h).busy.value).toBe(false);
    expect(h.engine.calls.filter((c) => c === "close").length).toBeGreaterThan(0);
  });

  it("counts a tool part once over its updates, shows the label, and takes a larger final count", async () => {
    const h = harness();
    withEngine(h);
    type(h, "go");
    const done = send(h.k);
    await settle();
    h.engine.callbacks.onTool?.(toolPart("prt_1", "bash", "pending"));
    h.engine.callbacks.onTool?.(toolPart("prt_1", "bash", "running"));
    h.engine.callbacks.onTool?.(toolPart("prt_1", "bash", "completed"));
    h.engine.callbacks.onText?.("partial");
    expect(openTurn(h).activity.value).toBe("运行命令…");
    expect(openTurn(h).live.value?.text).toBe("");
    h.paint();
    expect(openTurn(h).live.value).toMatchObject({ tools: 1, text: "partial" });
    h.engine.prompt.resolve({ text: "done", tools: 5, tokens: 1 });
    await done;
    expect(last(h)).toMatchObject({ tools: 5, text: "done" });
    expect(openTurn(h).activity.value).toBeNull();
  });

  it("says while the engine retries the model request, over the stall notice, until the work goes on", async () => {
    const h = harness();
    withEngine(h);
    type(h, "go");
    const done = send(h.k);
    await settle();
    const { waiting, activity } = openTurn(h);
    h.engine.callbacks.onText?.("some text");
    h.engine.callbacks.onStatus?.({ type: "busy" });
    expect(waiting.value).toBeNull();
    h.engine.callbacks.onStatus?.({ type: "retry", attempt: 1, message: "Cannot connect to API" });
    expect(waiting.value).toBe("无法连接到 Vantorix 网关，正在第 1 次重试…");
    h.fireTimers();
    expect(waiting.value).toBe("无法连接到 Vantorix 网关，正在第 1 次重试…");
    h.engine.callbacks.onStatus?.({ type: "retry", attempt: 2, message: "" });
    expect(waiting.value).toBe("模型请求失败，正在第 2 次重试…");
    h.engine.callbacks.onStatus?.({ type: "busy" });
    expect(waiting.value).toBeNull();
    h.engine.callbacks.onStatus?.({ type: "retry", attempt: 3, message: "" });
    h.engine.callbacks.onText?.("some text, and more");
    expect(waiting.value).toBeNull();
    h.engine.callbacks.onStatus?.({ type: "retry", attempt: 4, message: "" });
    h.engine.callbacks.onTool?.(toolPart("prt_1", "bash", "running"));
    expect([waiting.value, activity.value]).toEqual([null, "运行命令…"]);
    h.fireTimers();
    expect(waiting.value).toBe("仍在等待模型响应…");
    h.engine.prompt.resolve({ text: "done", tools: 1, tokens: 1 });
    await done;
    expect([waiting.value, activity.value]).toEqual([null, null]);
  });

  it("with the gateway down: one Chinese text on the working line, the reply and the error bar; 重试 sends the prompt again", async () => {
    const refused =
      "Cannot connect to API: ECONNREFUSED: Unable to connect. Is the computer able to access the url?";
    const h = harness();
    withEngine(h);
    type(h, "hello while the gateway is down");
    const done = send(h.k);
    await settle();
    const { state } = h.k.wb;
    h.engine.callbacks.onStatus?.({ type: "retry", attempt: 3, message: refused });
    expect(openTurn(h).waiting.value).toBe("无法连接到 Vantorix 网关，正在第 3 次重试…");
    expect(openTurn(h).waitingDetail.value?.detail).toBe(refused);
    expect(state.engine.gatewayUnreachable.value).toBe(true);
    h.engine.callbacks.onError?.(refused);
    h.engine.prompt.resolve({ text: "", tools: 0, tokens: 0, error: refused });
    await done;
    expect(shownError(state).text).toBe(GATEWAY_UNREACHABLE);
    expect(last(h)).toMatchObject({
      text: GATEWAY_UNREACHABLE,
      detail: refused,
      error: true,
      failureKind: "gateway-unreachable",
      retry: { prompt: "hello while the gateway is down", files: [] },
    });
    expect(failureOffers(last(h), true, false)).toEqual({ retry: true, settings: true });
    expect(failureOffers(last(h), false, false).retry).toBe(false);

    type(h, "a draft");
    h.engine.prompt = deferred<SendResult>();
    const again = retryTurn(h.k, last(h).id);
    await settle();
    expect(h.engine.calls.filter((c) => c.startsWith("sendPrompt"))).toHaveLength(2);
    h.engine.callbacks.onText?.("back");
    expect(state.engine.gatewayUnreachable.value).toBe(false);
    h.engine.prompt.resolve({ text: "back", tools: 0, tokens: 1 });
    await again;
    expect(last(h)).toMatchObject({ text: "back" });
    expect(state.conversation.thread.value.filter((m) => m.role === "user").map((m) => m.text)).toEqual([
      "hello while the gateway is down",
      "hello while the gateway is down",
    ]);
    expect(state.conversation.composerText.value).toBe("a draft");
  });

  it("turns the placeholder into the failure when the answer carries an error, keeping reasoning", async () => {
    const h = harness();
    withEngine(h);
    type(h, "go");
    const done = send(h.k);
    await settle();
    h.engine.callbacks.onReasoning?.("thinking");
    h.engine.prompt.resolve({ text: "", tools: 0, tokens: 0, error: "model exploded" });
    await done;
    expect(thread(h).map((m) => m.role)).toEqual(["user", "assistant"]);
    expect(last(h)).toMatchObject({
      text: "model exploded",
      error: true,
      streaming: false,
      reasoning: "thinking",
    });
  });

  it("adds a failure notice when the session cannot be created", async () => {
    const h = harness();
    withEngine(h);
    h.engine.createSession = async () => {
      throw new Error("内核请求失败（HTTP 500）");
    };
    type(h, "go");
    await send(h.k);
    expect(last(h)).toMatchObject({ role: "system", text: "内核请求失败（HTTP 500）", error: true });
    expect(last(h).id).toMatch(/^err-/);
  });

  it("stop aborts the session and ends the reply with what had streamed; its permission disappears", async () => {
    const h = harness();
    withEngine(h);
    type(h, "long: 1000");
    const done = send(h.k);
    await settle();
    h.engine.callbacks.onText?.("the local model");
    h.engine.onPermissions([{ id: "per_1", permission: "bash" }]);
    expect(openTurn(h).pendingPermissions.value).toHaveLength(1);
    stopTurn(h.k);
    expect(openTurn(h).pendingPermissions.value).toEqual([]);
    expect(last(h)).toMatchObject({ text: "the local model", streaming: false });
    h.engine.onPermissions([{ id: "per_1", permission: "bash" }]);
    expect(openTurn(h).pendingPermissions.value).toEqual([]);
    await done;
    expect(h.engine.calls).toContain("abortSession ses_1");
    expect(last(h)).toMatchObject({ text: "the local model", streaming: false });
    expect(last(h).error).toBeUndefined();
    expect(openTurn(h).busy.value).toBe(false);
  });
});

describe("permissions", () => {
  it("keeps the shown list for the same ids, hides answered ones, and blocks a second answer", async () => {
    const h = harness();
    withEngine(h);
    type(h, "run: ls");
    const done = send(h.k);
    await settle();
    const a = { id: "per_a", permission: "bash" };
    const b = { id: "per_b", permission: "edit" };
    h.engine.onPermissions([a, b]);
    const shown = openTurn(h).pendingPermissions.value;
    h.engine.onPermissions([{ ...a }, { ...b }]);
    expect(openTurn(h).pendingPermissions.value).toBe(shown);

    const answering = answerPermission(h.k, a, "once");
    expect(openTurn(h).answeringPermission.value).toBe("per_a");
    expect(openTurn(h).pendingPermissions.value).toEqual([b]);
    await answerPermission(h.k, b, "reject");
    // A poll that still lists the answered request does not bring its card back.
    h.engine.onPermissions([a, b]);
    expect(openTurn(h).pendingPermissions.value).toEqual([b]);
    h.engine.replies.resolve();
    await answering;
    expect(h.engine.calls.filter((c) => c.startsWith("replyPermission"))).toEqual([
      "replyPermission per_a once",
    ]);
    expect(openTurn(h).answeringPermission.value).toBe("");

    h.engine.prompt.resolve({ text: "ok", tools: 1, tokens: 1 });
    await done;
    expect(openTurn(h).pendingPermissions.value).toEqual([]);
  });

  it("始终允许 saves the rule and tells the engine once; requests the rule covers get no card, here or after a restart", async () => {
    const h = harness();
    withEngine(h);
    type(h, "run: python3 tools/check.py");
    const done = send(h.k);
    await settle();
    const ask = (id: string, command: string) => ({
      id,
      permission: "bash",
      patterns: [command],
      always: [command.split(" ")[0] + " *"],
    });
    h.engine.onPermissions([
      ask("per_1", "python3 tools/check.py"),
      ask("per_2", "python3 b.py"),
      ask("per_3", "ls"),
    ]);
    h.engine.replies.resolve();
    await answerPermission(h.k, ask("per_1", "python3 tools/check.py"), "always");
    expect(h.k.wb.state.conversation.savedRules.value).toEqual([
      { workspace: "/w", permission: "bash", pattern: "python3 *" },
    ]);
    expect(openTurn(h).pendingPermissions.value).toEqual([ask("per_3", "ls")]);
    h.engine.onPermissions([ask("per_3", "ls"), ask("per_4", "python3 c.py")]);
    expect(openTurn(h).pendingPermissions.value).toEqual([ask("per_3", "ls")]);
    expect(h.engine.calls.filter((c) => c.startsWith("replyPermission"))).toEqual([
      "replyPermission per_2 once",
      "replyPermission per_1 once",
      "replyPermission per_4 once",
    ]);
    h.engine.prompt.resolve({ text: "ok", tools: 1, tokens: 1 });
    await done;

    // The rule is kept with the settings; removing it asks again.
    const again = harness();
    again.storage.set("corvane.permissionRules", h.storage.get("corvane.permissionRules") ?? "");
    loadSavedRules(again.k.wb);
    expect(again.k.wb.state.conversation.savedRules.value).toEqual(
      h.k.wb.state.conversation.savedRules.value,
    );
    removeRule(again.k.wb, again.k.wb.state.conversation.savedRules.value[0]);
    expect(again.k.wb.state.conversation.savedRules.value).toEqual([]);
    expect(again.storage.has("corvane.permissionRules")).toBe(false);
  });

  it("names the link a tool call was given, and its arguments, on its requests, whichever the turn hears of first", async () => {
    const h = harness();
    withEngine(h);
    type(h, "write: setup.sh");
    const done = send(h.k);
    await settle();
    const request = (id: string, callID: string) => ({
      id,
      sessionID: "ses_1",
      permission: "external_directory",
      metadata: { filepath: "/home/u/.bashrc" },
      tool: { messageID: "m", callID },
    });
    h.engine.callbacks.onTool?.(toolPart("call_1", "write", "running", { linkPath: "setup.sh" }));
    h.engine.onPermissions([request("per_1", "call_1"), request("per_2", "call_2")]);
    // The second call's part arrives after its request is shown.
    h.engine.callbacks.onTool?.(toolPart("call_2", "write", "running", { linkPath: "b/setup.sh" }));
    h.engine.callbacks.onTool?.(toolPart("call_3", "read", "running"));
    expect(openTurn(h).pendingPermissions.value).toEqual([
      { ...request("per_1", "call_1"), link: "setup.sh", input: { linkPath: "setup.sh" } },
      { ...request("per_2", "call_2"), link: "b/setup.sh", input: { linkPath: "b/setup.sh" } },
    ]);
    h.engine.prompt.resolve({ text: "ok", tools: 1, tokens: 1 });
    await done;
  });
});

describe("direct and preview turns", () => {
  it("sends the system text and the user/assistant history, prices the reply and adds the month tokens", async () => {
    const h = harness();
    withGateway(h);
    h.k.wb.state.conversation.thread.value = [
      { id: "u-1", role: "user", text: "hi", created_at: 1 },
      { id: "err-1", role: "system", text: "boom", created_at: 2, error: true },
      { id: "a-1", role: "assistant", text: "failed", created_at: 3, error: true },
    ];
    type(h, "next");
    const done = send(h.k);
    h.chatReply.resolve({ text: "answer", usage: { prompt_tokens: 1000, completion_tokens: 500 } });
    await done;
    expect(h.chatRequests[0].messages).toEqual([
      { role: "system", content: DIRECT_SYSTEM_PROMPT },
      { role: "user", content: "hi" },
      { role: "assistant", content: "failed" },
      { role: "user", content: "next" },
    ]);
    expect(h.chatRequests[0].model).toBe("m-1");
    expect(last(h)).toMatchObject({ text: "answer", model: "Model One", tokens: 1500 });
    expect(last(h).cost_usd).toBeCloseTo(0.006);
  });

  it.each([
    [{ total_tokens: 7, prompt_tokens: 1, completion_tokens: 1 }, 7],
    [{ prompt_tokens: 3, completion_tokens: 4 }, 7],
    [{}, 0],
  ])("direct usage %j → %i tokens", (usage, tokens) => {
    expect(directUsage(usage, MODEL).tokens).toBe(tokens);
  });

  it("a failed direct request adds a failure notice", async () => {
    const h = harness();
    withGateway(h);
    type(h, "x");
    const done = send(h.k);
    h.chatReply.reject(new Error("网关返回了空回复"));
    await done;
    expect(last(h)).toMatchObject({ role: "system", text: "网关返回了空回复", error: true });
  });

  it("answers from the preview after its pause, titles the conversation and keeps the title afterwards", async () => {
    const h = harness();
    type(h, "帮我写周报");
    const first = send(h.k);
    await settle();
    expect(thread(h)).toHaveLength(1);
    h.fireTimers();
    await first;
    expect(last(h).text).toMatch(/^可以。先把材料发我/);
    type(h, "second prompt");
    const second = send(h.k);
    await settle();
    h.fireTimers();
    await second;
    expect(h.k.wb.state.conversation.conversations.value[0].title).toBe("帮我写周报");
    expect(directMessages(thread(h)).length).toBe(5);
  });
});

describe("command step", () => {
  it.each([
    ["empty output", { code: 0, stdout: "", stderr: "" }, NO_OUTPUT],
    ["stderr only", { code: 2, stdout: "", stderr: "nope" }, "nope"],
    ["stdout first", { code: 0, stdout: "out", stderr: "err" }, "out"],
  ])("%s", async (_name, output, text) => {
    const h = harness();
    h.k.wb.state.workspace.defaultWorkspace.value = "/home/u/Documents/Corvane";
    h.k.wb.state.conversation.composerMode.value = "command";
    h.commandOutput = output;
    type(h, " ls -la ");
    await send(h.k);
    expect(h.commands).toEqual(["/home/u/Documents/Corvane $ ls -la"]);
    expect(thread(h)).toHaveLength(1);
    expect(last(h)).toMatchObject({
      role: "assistant",
      text,
      tools: 1,
      commandRun: { command: "ls -la", ...output },
    });
    expect(h.k.wb.state.conversation.composerText.value).toBe("");
  });

  it("without any folder adds the failure notice and no command message", async () => {
    const h = harness();
    h.k.wb.state.conversation.composerMode.value = "command";
    type(h, "ls");
    await send(h.k);
    expect(thread(h)).toEqual([
      expect.objectContaining({ role: "system", text: NO_FOLDER_FOR_COMMAND, error: true }),
    ]);
    expect(h.commands).toEqual([]);
  });
});

describe("turns in several conversations", () => {
  /** Starts a turn in a new conversation on engine session `session`; its prompt answers when told. */
  async function startIn(h: Harness, session: string, text: string) {
    h.engine.nextSessions.push(session);
    h.engine.turns.set(session, { prompt: deferred<SendResult>() });
    newConversation(h.k);
    const id = h.k.wb.state.conversation.openId.value!;
    type(h, text);
    const done = send(h.k);
    await settle();
    return { id, done, own: h.engine.turns.get(session)! };
  }

  it("run side by side: each streams, shows its own cards and stops alone", async () => {
    const h = harness();
    withEngine(h);
    const a = await startIn(h, "ses_a", "first");
    const b = await startIn(h, "ses_b", "second");
    const { state } = h.k.wb;
    expect([turnStateOf(state, a.id).busy.value, turnStateOf(state, b.id).busy.value]).toEqual([true, true]);
    a.own.callbacks?.onText?.("a streams");
    b.own.callbacks?.onText?.("b streams");
    h.paint();
    expect(turnStateOf(state, a.id).live.value?.text).toBe("a streams");
    expect(turnStateOf(state, b.id).live.value?.text).toBe("b streams");
    const ask = (id: string) => ({ id, permission: "bash", metadata: { command: id } }) as PermissionRequest;
    a.own.onPermissions?.([ask("per_a")]);
    b.own.onPermissions?.([ask("per_b")]);
    expect(turnStateOf(state, a.id).pendingPermissions.value).toEqual([ask("per_a")]);
    expect(turnStateOf(state, b.id).pendingPermissions.value).toEqual([ask("per_b")]);
    // b is open; a's card is answered from its own tab
    openConversation(h.k, a.id);
    h.engine.replies.resolve();
    await answerPermission(h.k, ask("per_a"), "once");
    expect(h.engine.calls).toContain("replyPermission per_a once");
    expect(turnStateOf(state, b.id).pendingPermissions.value).toEqual([ask("per_b")]);
    stopTurn(h.k, a.id);
    await a.done;
    expect(h.engine.calls).toContain("abortSession ses_a");
    expect(h.engine.calls).not.toContain("abortSession ses_b");
    expect([turnStateOf(state, a.id).busy.value, turnStateOf(state, b.id).busy.value]).toEqual([false, true]);
    b.own.prompt!.resolve({ text: "b done", tools: 0, tokens: 1 });
    await b.done;
    expect(turnStateOf(state, b.id).busy.value).toBe(false);
    expect(state.conversation.conversations.value.find((c) => c.id === b.id)?.messages.at(-1)?.text).toBe(
      "b done",
    );
  });

  it("a second turn in the same folder says so once; one in another folder does not", async () => {
    const h = harness();
    withEngine(h);
    const a = await startIn(h, "ses_a", "first");
    const b = await startIn(h, "ses_b", "second");
    const { state } = h.k.wb;
    expect(turnStateOf(state, a.id).notice.value).toBeNull();
    expect(turnStateOf(state, b.id).notice.value).toBe(SHARED_FOLDER_NOTICE);
    dismissNotice(h.k, b.id);
    b.own.prompt!.resolve({ text: "", tools: 0, tokens: 0 });
    await b.done;
    h.engine.turns.set("ses_b", { prompt: deferred<SendResult>() });
    type(h, "again");
    const again = send(h.k);
    await settle();
    expect(turnStateOf(state, b.id).notice.value).toBeNull();
    h.engine.turns.get("ses_b")!.prompt!.resolve({ text: "", tools: 0, tokens: 0 });
    await again;
    h.k.wb.state.workspace.workspace.value = "/elsewhere";
    const c = await startIn(h, "ses_c", "third");
    expect(turnStateOf(state, c.id).notice.value).toBeNull();
    a.own.prompt!.resolve({ text: "", tools: 0, tokens: 0 });
    c.own.prompt!.resolve({ text: "", tools: 0, tokens: 0 });
    await Promise.all([a.done, c.done]);
  });
});

describe("conversations", () => {
  it("keeps each thread with its conversation and lands a late reply in its own conversation", async () => {
    const h = harness();
    withEngine(h);
    type(h, "first");
    const done = send(h.k);
    await settle();
    const firstId = h.k.wb.state.conversation.openId.value!;
    newConversation(h.k);
    expect(thread(h)).toEqual([]);
    // Another tab open: the turn streams on into its own conversation.
    h.engine.callbacks.onText?.("streamed meanwhile");
    h.paint();
    expect(h.engine.calls).not.toContain("close");
    expect(turnStateOf(h.k.wb.state, firstId).live.value?.text).toBe("streamed meanwhile");
    expect(openTurn(h).live.value).toBeNull();
    h.engine.prompt.resolve({ text: "reply", tools: 0, tokens: 3 });
    await done;
    expect(h.engine.calls).toContain("close");
    expect(thread(h)).toEqual([]);
    openConversation(h.k, firstId);
    expect(thread(h).map((m) => m.text)).toEqual(["first", "reply"]);
    expect(h.k.wb.state.conversation.conversations.value.find((c) => c.id === firstId)?.title).toBe("first");
  });

  it.each([
    ["the open one: the first remaining opens", "b", "a", ["x"]],
    ["another one: nothing else changes", "a", "b", ["y"]],
  ])("closing %s", (_name, closing, openAfter, threadAfter) => {
    const h = harness();
    const c = h.k.wb.state.conversation;
    c.conversations.value = [
      {
        id: "a",
        title: "A",
        updated_at: 1,
        messages: [{ id: "u-x", role: "user", text: "x", created_at: 1 }],
      },
      {
        id: "b",
        title: "B",
        updated_at: 1,
        messages: [{ id: "u-y", role: "user", text: "y", created_at: 1 }],
      },
    ];
    openConversation(h.k, "b");
    closeConversation(h.k, closing);
    expect(c.openId.value).toBe(openAfter);
    expect(thread(h).map((m) => m.text)).toEqual(threadAfter);
  });

  it("closing the last one leaves no conversation open and an empty thread", () => {
    const h = harness();
    newConversation(h.k);
    closeConversation(h.k, h.k.wb.state.conversation.openId.value!);
    expect(h.k.wb.state.conversation.openId.value).toBeNull();
    expect(thread(h)).toEqual([]);
  });
});

describe("compaction", () => {
  it("without an engine session asks for a message first", async () => {
    const h = harness();
    withEngine(h);
    newConversation(h.k);
    await compactConversation(h.k);
    expect(h.k.wb.state.views.errorBar.value).toBe(NOTHING_TO_COMPACT);
  });

  it("summarises the open conversation's session; a failure goes to the error bar", async () => {
    const h = harness();
    withEngine(h);
    newConversation(h.k);
    h.k.wb.state.conversation.engineSessions.value = { [h.k.wb.state.conversation.openId.value!]: "ses_9" };
    h.engine.summarizeError = new Error("busy");
    await compactConversation(h.k);
    expect(h.engine.calls).toContain("summarizeSession ses_9 deepseek-v4-pro");
    expect(h.k.wb.state.views.errorBar.value).toBe("busy");
  });
});
