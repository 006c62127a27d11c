// A turn answered by the engine in the workspace: session, placeholder, event stream, prompt.
import type { EngineConnection } from "../types";
import type { PromptFile } from "./ports";
import { applyTitle, addMessage, linkSession, patchMessage } from "./thread-ops";
import { AUTO_COMPACTED, NO_TEXT_REPLY, retryNotice, toolActivityLabel } from "./labels";
import { ModelReplyError } from "./failure";
import { acceptPermissions, callKey, noteToolInput, noteToolLink, routesToTurn } from "./permissions";
import { acceptQuestions } from "./questions";
import { closeTurnStream, isCurrent, nowSeconds, type RunningTurn, type TurnKit } from "./runtime";
import { watchStall } from "./stall";
import { splitSteeredReplies } from "./steer";
import { closeTurnWindow, openTurnWindow, recordTurn, snapshotBeforeTurn } from "./turn-undo";
import type { TurnWindow } from "./overlap";
import { recordSessionCost } from "./conversations";
import { promptTitle, randomId } from "../text/text";
import { showFailure } from "../text/error-text";
import { accountId, claimSession } from "../history/owned";
import { readMessages, ToolTally, type ToolItem } from "../../engine/message-reader";
import { callKeyOf, callsOf, withCall } from "./tool-calls";

export async function runEngineTurn(
  k: TurnKit,
  turn: RunningTurn,
  connection: EngineConnection,
  workspace: string,
  prompt: string,
  rename: boolean,
  files: PromptFile[] = [],
): Promise<void> {
  const { state: s } = k.wb;
  const engine = k.ports.engine;
  const conversationId = turn.conversationId ?? "";

  let sessionId = s.conversation.engineSessions.value[conversationId];
  if (!sessionId) {
    const owner = accountId(s);
    sessionId = await engine.createSession(connection, workspace);
    claimSession(k.wb.deps.settings, owner, sessionId);
    s.conversation.engineSessions.value = {
      ...s.conversation.engineSessions.value,
      [conversationId]: sessionId,
    };
    linkSession(s, conversationId, sessionId, workspace);
    // The history list reads titles from the engine. Named before the turn: a rename sent while
    // the turn runs can be overwritten by the engine's own update of the session at its end.
    // A failure only leaves the engine's title as it was.
    if (rename)
      await engine.renameSession(connection, sessionId, workspace, promptTitle(prompt)).catch(() => {});
  }
  if (turn.stopped) return;
  turn.engineSession = sessionId;

  const placeholderId = randomId("a-", 8);
  addMessage(s, turn.conversationId, {
    id: placeholderId,
    role: "assistant",
    text: "",
    reasoning: "",
    created_at: nowSeconds(k),
    tools: 0,
    streaming: true,
    model: "OpenCode · " + s.engine.engineModel.value,
  });
  turn.placeholderId = placeholderId;
  turn.live.start(placeholderId);
  const state = turn.state;

  const live = () => !turn.stopped && isCurrent(k, turn);
  // Counted by part id, as the restored thread counts them: a part's updates are one call.
  const tools = new ToolTally();
  let calls: ToolItem[] = [];
  // Each call's place in the streamed text: the length of the text when it was first seen.
  let places: Record<string, number> = {};
  // The subagents' own calls, by their session.
  let subcalls: Record<string, ToolItem[]> = {};
  const stall = watchStall(k, turn, live);
  // While the engine waits to try the model again, the working line says so; anything the engine
  // does next takes the notice away.
  let retrying = false;
  const progressed = () => {
    stall.poke();
    if (!retrying) return;
    retrying = false;
    state.waiting.value = null;
  };
  // The model answered: the gateway is reachable again.
  const answering = () => {
    progressed();
    s.engine.gatewayUnreachable.value = false;
  };
  const stream = engine.openEventStream(connection, workspace, sessionId, {
    onText(text, pieces) {
      if (!live()) return;
      answering();
      turn.streamedText = text;
      turn.live.update({ text, pieces });
    },
    onReasoning(reasoning) {
      if (!live()) return;
      answering();
      turn.live.update({ reasoning });
    },
    onTool(part) {
      if (!live()) return;
      answering();
      const key = callKey(sessionId, part.callId);
      if (part.callId && part.linkPath) noteToolLink(k, turn, key, part.linkPath);
      if (part.callId) noteToolInput(k, turn, key, part.input);
      if (part.status === "running" || part.status === "pending")
        state.activity.value = toolActivityLabel(part.tool);
      tools.add([part]);
      // Each update replaces its call's entry: the row changes in place.
      calls = withCall(calls, part);
      const key2 = callKeyOf(part);
      if (key2 && !(key2 in places)) places = { ...places, [key2]: turn.streamedText.length };
      turn.live.update({ tools: tools.count, calls, places });
    },
    onChildSession(child) {
      turn.children.add(child);
    },
    onChildTool(child, part) {
      if (!live()) return;
      answering();
      turn.children.add(child);
      const key = callKey(child, part.callId);
      if (part.callId && part.linkPath) noteToolLink(k, turn, key, part.linkPath);
      if (part.callId) noteToolInput(k, turn, key, part.input);
      subcalls = { ...subcalls, [child]: withCall(subcalls[child] ?? [], part) };
      turn.live.update({ subcalls });
    },
    onError(message) {
      // The engine reports its own model call's failure: a refusal there is the gateway's.
      if (
        message &&
        live() &&
        showFailure(state, message, { source: "gateway" }).kind === "gateway-unreachable"
      )
        s.engine.gatewayUnreachable.value = true;
    },
    onCompacted() {
      addMessage(s, turn.conversationId === s.conversation.openId.value ? null : turn.conversationId, {
        id: randomId("n-", 8),
        role: "system",
        text: AUTO_COMPACTED,
        created_at: nowSeconds(k),
      });
    },
    onStatus(status) {
      if (!live()) return;
      if (status.type === "busy") return progressed();
      // The wait between tries can pass the stall notice's time; this notice says more.
      stall.stop();
      retrying = true;
      const notice = retryNotice(status.attempt, status.message);
      if (notice.kind === "gateway-unreachable") s.engine.gatewayUnreachable.value = true;
      state.waitingDetail.value = notice;
      state.waiting.value = notice.text;
    },
  });
  closeTurnStream(turn);
  turn.stream = stream;

  // The workspace as the turn found it; with what it left, the turn can be undone.
  let before: string | null = null;
  let window: TurnWindow | null = null;
  try {
    // A failure to open is already in the error bar; a stream closed before it opened must not
    // hold the turn either.
    await new Promise<void>((resolve) => {
      turn.releaseStreamWait = resolve;
      stream.opened.then(resolve, resolve);
    });
    if (turn.stopped) return;
    // From before its first snapshot to after its last: what another turn in the folder did
    // meanwhile is in this turn's snapshots too.
    window = openTurnWindow(k, conversationId, workspace, turn.messageId);
    before = await snapshotBeforeTurn(k, workspace);
    if (turn.stopped) return;

    const result = await engine.sendPrompt(
      connection,
      sessionId,
      workspace,
      prompt,
      s.engine.engineModel.value,
      s.engine.effort.value,
      (list) => acceptPermissions(k, turn, list),
      s.engine.agentMode.value,
      {
        messageId: turn.messageId,
        files,
        onQuestions: (list) => acceptQuestions(k, turn, list),
        belongs: (session) => routesToTurn(k, turn, session),
      },
    );
    // A prompt that came in as the turn ended may have started another run of the session.
    for (let waited = 0; waited < turn.steers.length;) {
      const more = turn.steers.slice(waited);
      waited = turn.steers.length;
      await Promise.allSettled(more);
    }
    if (turn.stopped) return;
    if (result.error !== undefined) throw new ModelReplyError(result.error, result.errorStatus);
    s.engine.gatewayUnreachable.value = false;

    const streamed = turn.live.current();
    for (const part of result.calls ?? []) calls = withCall(calls, part);
    // A row still running once the reply has ended reads as left behind: settled first.
    if (!turn.steers.length && calls.some(unfinished))
      calls = await settledCalls(k, connection, sessionId, workspace, calls);
    if (turn.stopped) return;
    const text = result.text || turn.streamedText || NO_TEXT_REPLY;
    patchMessage(s, turn.conversationId, placeholderId, {
      text,
      reasoning: streamed?.reasoning ?? "",
      tokens: result.tokens,
      // The answer holds only the turn's last step; the stream saw every step's tools.
      tools: Math.max(result.tools, tools.count, calls.length),
      ...(calls.length ? { calls, callPlaces: finalPlaces(places, turn.streamedText, text) } : {}),
      ...(Object.keys(subcalls).length ? { subcalls } : {}),
      streaming: false,
    });
    turn.live.end();
    // Replies rebuilt after steering come with their calls as stored.
    if (turn.steers.length) await splitSteeredReplies(k, turn, connection, sessionId, workspace);
    if (Object.values(subcalls).some((list) => list.some(unfinished)))
      void settleSubcalls(
        k,
        connection,
        workspace,
        turn.conversationId,
        placeholderId,
        Object.keys(subcalls),
      );
    applyTitle(s, turn.conversationId, promptTitle(prompt), nowSeconds(k), rename);

    void recordSessionCost(k, connection, sessionId, workspace, conversationId);
  } finally {
    stall.stop();
    if (turn.stream === stream) closeTurnStream(turn);
    else stream.close();
    state.activity.value = null;
    state.waiting.value = null;
    // A stopped or failed turn may have changed files too.
    if (before !== null) await recordTurn(k, conversationId, workspace, turn.messageId, before);
    if (window) closeTurnWindow(k, window);
  }
}

/**
 * The places in the final text: the answer holds the last step's text only, the end of what
 * streamed; a call made before it comes first.
 */
function finalPlaces(places: Record<string, number>, streamed: string, text: string): Record<string, number> {
  if (text === streamed) return places;
  const shift = streamed.endsWith(text) ? streamed.length - text.length : streamed.length;
  return Object.fromEntries(Object.entries(places).map(([k, at]) => [k, Math.max(0, at - shift)]));
}

const unfinished = (c: ToolItem) => c.status === "pending" || c.status === "running";

/** The subagents' calls as their sessions stored them: the stream may end before their last updates. */
export async function readSubcalls(
  k: TurnKit,
  connection: EngineConnection,
  workspace: string,
  sessions: Iterable<string>,
): Promise<Record<string, ToolItem[]>> {
  const read: Record<string, ToolItem[]> = {};
  await Promise.all(
    [...sessions].map(async (child) => {
      const messages = await k.ports.engine.listMessages(connection, child, workspace).catch(() => null);
      if (messages) read[child] = callsOf(readMessages(messages).flatMap((m) => m.parts));
    }),
  );
  return read;
}

async function settleSubcalls(
  k: TurnKit,
  connection: EngineConnection,
  workspace: string,
  conversationId: string | null,
  messageId: string,
  sessions: string[],
): Promise<void> {
  const read = await readSubcalls(k, connection, workspace, sessions);
  if (Object.keys(read).length) patchMessage(k.wb.state, conversationId, messageId, { subcalls: read });
}

/**
 * The turn has ended, so each of its calls has too, but the stream can end before it tells a
 * call's last update, or a call at all (the answer holds only the last step): the stored
 * messages have them.
 */
async function settledCalls(
  k: TurnKit,
  connection: EngineConnection,
  sessionId: string,
  workspace: string,
  calls: ToolItem[],
): Promise<ToolItem[]> {
  const messages = await k.ports.engine.listMessages(connection, sessionId, workspace).catch(() => []);
  // The turn that just ended is the session's latest: its replies follow the last user message.
  const read = readMessages(messages);
  let from = read.length;
  while (from > 0 && read[from - 1].role !== "user") from--;
  let settled = calls;
  for (const call of callsOf(read.slice(from).flatMap((m) => m.parts))) settled = withCall(settled, call);
  return settled;
}
