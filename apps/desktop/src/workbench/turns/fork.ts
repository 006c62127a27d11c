// "从这里分支": a new tab holding the conversation up to and including a message, in an engine
// session forked from the conversation's at that point, in the same workspace.
import { turnView } from "../turn-state";
import { errorText } from "../text/error-text";
import { threadFromEngine } from "../history/rebuild";
import { batch } from "../signals";
import { randomId } from "../text/text";
import type { EngineMessage } from "../../engine/types";
import type { Conversation, ThreadMessage } from "../types";
import { openConversation } from "./conversations";
import { turnOf } from "./message-offers";
import { nowSeconds, type TurnKit } from "./runtime";
import { sessionOf } from "./turn-undo";

export const FORK_SUFFIX = " (分支)";
const FORK_FAILED = "无法分支：";

/**
 * The engine message the fork stops before, so that it holds `messageId` and everything before
 * it: the message after a prompt (its reply), or after a reply the next prompt. Undefined when
 * nothing follows in the engine: the fork takes all.
 */
export function forkPoint(
  thread: readonly ThreadMessage[],
  messageId: string,
  engine: readonly EngineMessage[],
): string | undefined | null {
  const index = thread.findIndex((m) => m.id === messageId);
  const turn = index < 0 ? null : turnOf(thread, index);
  if (turn === null) return null;
  const ids = engine.map((m) => m.info?.id ?? "");
  const at = ids.indexOf(turn);
  if (at < 0) return null;
  if (thread[index].role === "user") return ids[at + 1] || undefined;
  const next = engine.findIndex((m, i) => i > at && m.info?.role === "user");
  return next < 0 ? undefined : ids[next];
}

export async function forkConversation(k: TurnKit, messageId: string): Promise<void> {
  const { state } = k.wb;
  const id = state.conversation.openId.value;
  const connection = state.engine.connection.value;
  const place = id === null ? null : sessionOf(k, id);
  if (id === null || !place || !connection || turnView(state, state.conversation.openId.value).busy.value)
    return;
  const engine = k.ports.engine;
  try {
    const messages = await engine.listMessages(connection, place.session, place.workspace);
    const before = forkPoint(state.conversation.thread.value, messageId, messages);
    if (before === null) return;
    const session = await engine.forkSession(connection, place.session, place.workspace, before);
    const original = state.conversation.conversations.value.find((c) => c.id === id);
    const title = (original?.title ?? "") + FORK_SUFFIX;
    await engine.renameSession(connection, session, place.workspace, title).catch(() => undefined);
    const forked = await engine.listMessages(connection, session, place.workspace);
    const tab: Conversation = {
      id: randomId("local-", 8),
      title,
      updated_at: nowSeconds(k),
      messages: threadFromEngine(forked, null),
      session,
      workspace: place.workspace,
      // A branch of a worktree's conversation works in the same worktree.
      ...(original?.worktree ? { worktree: original.worktree } : {}),
    };
    batch(() => {
      const list = state.conversation.conversations.value;
      const at = list.findIndex((c) => c.id === id);
      state.conversation.conversations.value = [...list.slice(0, at + 1), tab, ...list.slice(at + 1)];
      // As for a restored tab: turns in another workspace than the session's start a new session.
      if (place.workspace === state.workspace.workspace.value || place.workspace === original?.worktree?.path)
        state.conversation.engineSessions.value = {
          ...state.conversation.engineSessions.value,
          [tab.id]: session,
        };
    });
    openConversation(k, tab.id);
  } catch (error) {
    state.views.errorBar.value = FORK_FAILED + errorText(error);
  }
}
