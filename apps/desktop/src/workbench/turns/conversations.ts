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
  const { s } = k.wb;
  const workspace = workspaceOf(s, conversationId);
  const sessionId = s.conversation.engineSessions.value[conversationId];
  // Known from its last turn or an earlier opening: only turns change it.
  if (!workspace || !sessionId || conversationId in s.conversation.sessionCosts.value) return;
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
  const { s, d } = k.wb;
  const [session, messages] = await Promise.all([
    k.ports.engine.getSession(connection, sessionId, workspace).catch(() => null),
    k.ports.engine.listMessages(connection, sessionId, workspace).catch(() => []),
  ]);
  const own = (session as { cost?: unknown } | null)?.cost;
  if (session === null) return;
  const cost = engineSessionCost(typeof own === "number" ? own : 0, readMessages(messages), d.models.peek());
  s.conversation.sessionCosts.value = { ...s.conversation.sessionCosts.value, [conversationId]: cost };
}

/** A turn still running goes on, streaming as before; it keeps writing into its own conversation. */
export function openConversation(k: TurnKit, id: string): void {
  const { s } = k.wb;
  batch(() => {
    saveOpenThread(s);
    s.conversation.openId.value = id;
    s.views.errorBar.value = null;
    s.views.home.value = false;
    s.conversation.thread.value = s.conversation.conversations.value.find((c) => c.id === id)?.messages ?? [];
  });
  const connection = s.engine.connection.value;
  if (connection) recordEngineCost(k, connection, id);
  const record = s.conversation.conversations.value.find((c) => c.id === id);
  const workspace = record?.workspace ?? s.workspace.workspace.value;
  if (record?.session && workspace) void readTurnFiles(k, id, workspace);
}

export function newConversation(k: TurnKit): void {
  const { s } = k.wb;
  batch(() => {
    saveOpenThread(s);
    s.views.errorBar.value = null;
    s.views.home.value = false;
    const created = makeConversation(nowSeconds(k));
    s.conversation.conversations.value = [created, ...s.conversation.conversations.value];
    s.conversation.openId.value = created.id;
    s.conversation.thread.value = [];
  });
}

/**
 * The engine session of a closed conversation is left in the engine; its running turn is stopped
 * (the tab strip asks first).
 */
export function closeConversation(k: TurnKit, id: string): void {
  const { s } = k.wb;
  stopTurn(k, id);
  batch(() => {
    dropTurnState(s, id);
    const remaining = s.conversation.conversations.value.filter((c) => c.id !== id);
    s.conversation.conversations.value = remaining;
    if (s.conversation.openId.value !== id) return;
    const next = remaining[0];
    s.conversation.openId.value = next?.id ?? null;
    s.conversation.thread.value = next?.messages ?? [];
  });
}

/** The tab strip's close: a tab whose turn runs asks first ("停止并关闭"). */
export function requestClose(k: TurnKit, id: string): void {
  const { s } = k.wb;
  if (turnView(s, id).busy.value) s.views.closeAsk.value = id;
  else closeConversation(k, id);
}

export function confirmClose(k: TurnKit): void {
  const id = k.wb.s.views.closeAsk.value;
  k.wb.s.views.closeAsk.value = null;
  if (id) closeConversation(k, id);
}

export function cancelClose(k: TurnKit): void {
  k.wb.s.views.closeAsk.value = null;
}
