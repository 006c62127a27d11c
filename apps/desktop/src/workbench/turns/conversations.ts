// Opening, creating and closing conversations (the tabs).
import { readMessages } from "../../engine/message-reader";
import { engineSessionCost } from "../usage/session-cost";
import type { EngineConnection } from "../types";
import { batch } from "../signals";
import { makeConversation, saveOpenThread } from "./thread-ops";
import { nowSeconds, type TurnKit } from "./runtime";
import { stopTurn } from "./stop";
import { dropTurnState, turnView } from "../turn-state";
import { readTurnFiles } from "./turn-undo";
import { workspaceOf } from "../worktrees/workspace-of";

function recordEngineCost(k: TurnKit, connection: EngineConnection, conversationId: string): void {
  const { state } = k.wb;
  const workspace = workspaceOf(state, conversationId);
  const sessionId = state.conversation.engineSessions.value[conversationId];
  // Known from its last turn or an earlier opening: only turns change it.
  if (!workspace || !sessionId || conversationId in state.conversation.sessionCosts.value) return;
  void recordSessionCost(k, connection, sessionId, workspace, conversationId);
}

/** The session's cost for the chip: the engine's figure, or its replies priced (session-cost). */
export async function recordSessionCost(
  k: TurnKit,
  connection: EngineConnection,
  sessionId: string,
  workspace: string,
  conversationId: string,
): Promise<void> {
  const { state, derived } = k.wb;
  const [session, messages] = await Promise.all([
    k.ports.engine.getSession(connection, sessionId, workspace).catch(() => null),
    k.ports.engine.listMessages(connection, sessionId, workspace).catch(() => []),
  ]);
  const own = (session as { cost?: unknown } | null)?.cost;
  if (session === null) return;
  const cost = engineSessionCost(
    typeof own === "number" ? own : 0,
    readMessages(messages),
    derived.models.peek(),
  );
  state.conversation.sessionCosts.value = {
    ...state.conversation.sessionCosts.value,
    [conversationId]: cost,
  };
}

/** A turn still running goes on, streaming as before; it keeps writing into its own conversation. */
export function openConversation(k: TurnKit, id: string): void {
  const { state } = k.wb;
  batch(() => {
    saveOpenThread(state);
    state.conversation.openId.value = id;
    state.views.errorBar.value = null;
    state.views.home.value = false;
    state.conversation.thread.value =
      state.conversation.conversations.value.find((c) => c.id === id)?.messages ?? [];
  });
  const connection = state.engine.connection.value;
  if (connection) recordEngineCost(k, connection, id);
  const record = state.conversation.conversations.value.find((c) => c.id === id);
  const workspace = record?.workspace ?? state.workspace.workspace.value;
  if (record?.session && workspace) void readTurnFiles(k, id, workspace);
}

export function newConversation(k: TurnKit): void {
  const { state } = k.wb;
  batch(() => {
    saveOpenThread(state);
    state.views.errorBar.value = null;
    state.views.home.value = false;
    const created = makeConversation(nowSeconds(k));
    state.conversation.conversations.value = [created, ...state.conversation.conversations.value];
    state.conversation.openId.value = created.id;
    state.conversation.thread.value = [];
  });
}

/**
 * The engine session of a closed conversation is left in the engine; its running turn is stopped
 * (the tab strip asks first).
 */
export function closeConversation(k: TurnKit, id: string): void {
  const { state } = k.wb;
  stopTurn(k, id);
  batch(() => {
    dropTurnState(state, id);
    const remaining = state.conversation.conversations.value.filter((c) => c.id !== id);
    state.conversation.conversations.value = remaining;
    if (state.conversation.openId.value !== id) return;
    const next = remaining[0];
    state.conversation.openId.value = next?.id ?? null;
    state.conversation.thread.value = next?.messages ?? [];
  });
}

/** The tab strip's close: a tab whose turn runs asks first ("停止并关闭"). */
export function requestClose(k: TurnKit, id: string): void {
  const { state } = k.wb;
  if (turnView(state, id).busy.value) state.views.closeAsk.value = id;
  else closeConversation(k, id);
}

export function confirmClose(k: TurnKit): void {
  const id = k.wb.state.views.closeAsk.value;
  k.wb.state.views.closeAsk.value = null;
  if (id) closeConversation(k, id);
}

export function cancelClose(k: TurnKit): void {
  k.wb.state.views.closeAsk.value = null;
}
