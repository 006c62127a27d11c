// The engine's sessions of the current workspace as a history list, and what a row can do:
// open (or focus) its tab, rename it, delete it. The engine's storage is the only copy.
import type { EngineSession } from "../../engine/types";
import { errorText } from "../text/error-text";
import { batch } from "../signals";
import { randomId } from "../text/text";
import { closeConversation, openConversation } from "../turns/conversations";
import type { TurnKit } from "../turns/runtime";
import { NEW_CONVERSATION_TITLE } from "../turns/thread-ops";
import type { HistoryEntry } from "../state";
import { accountId, disownSession, ownedSessions } from "./owned";
import { loadThread } from "./restore";

const entryOf = (session: EngineSession): HistoryEntry => ({
  session: session.id,
  title: typeof session.title === "string" ? session.title : "",
  updated: Math.floor((session.time?.updated ?? session.time?.created ?? 0) / 1000),
});

let generation = 0;

/**
 * Reads the list again: the signed-in account's own sessions of the workspace. Without an engine
 * or a workspace it is empty.
 */
export async function loadHistory(k: TurnKit): Promise<void> {
  const { state, deps } = k.wb;
  const connection = state.engine.connection.value;
  const workspace = state.workspace.workspace.value;
  const account = accountId(state);
  const mine = ++generation;
  if (!connection || !workspace) {
    batch(() => {
      state.history.entries.value = [];
      state.history.loading.value = false;
    });
    return;
  }
  state.history.loading.value = true;
  try {
    const sessions = await k.ports.engine.listSessions(connection, workspace);
    if (mine !== generation || accountId(state) !== account) return;
    const owned = ownedSessions(deps.settings, account);
    batch(() => {
      state.history.entries.value = sessions.filter((e) => owned.has(e.id)).map(entryOf);
      state.history.error.value = "";
    });
  } catch (error) {
    if (mine === generation) state.history.error.value = errorText(error);
  } finally {
    if (mine === generation) state.history.loading.value = false;
  }
}

/** The tab that holds the engine session, if one is open. */
export function tabOfSession(k: TurnKit, session: string): string | null {
  const { state } = k.wb;
  const map = state.conversation.engineSessions.value;
  const found = state.conversation.conversations.value.find(
    (c) => c.session === session || map[c.id] === session,
  );
  return found?.id ?? null;
}

/**
 * Focuses the session's tab, or opens a new tab for it and reads its thread. With `hit`, the
 * thread scrolls to that message and marks the words searched for.
 */
export function openHistoryEntry(
  k: TurnKit,
  session: string,
  hit?: { messageId: string; query: string },
): void {
  const { state } = k.wb;
  let id = tabOfSession(k, session);
  if (id === null) {
    const entry = state.history.entries.value.find((e) => e.session === session);
    const workspace = state.workspace.workspace.value;
    id = randomId("local-", 8);
    const created = {
      id,
      title: entry?.title || NEW_CONVERSATION_TITLE,
      updated_at: entry?.updated ?? 0,
      messages: [],
      session,
      workspace,
    };
    batch(() => {
      state.conversation.conversations.value = [created, ...state.conversation.conversations.value];
      state.conversation.engineSessions.value = {
        ...state.conversation.engineSessions.value,
        [created.id]: session,
      };
      state.history.restoring.value = { ...state.history.restoring.value, [created.id]: "loading" };
    });
    openConversation(k, id);
    void loadThread(k, id);
  } else {
    openConversation(k, id);
  }
  state.history.focus.value = hit ? { conversationId: id, ...hit } : null;
}

export async function renameHistoryEntry(k: TurnKit, session: string, rawTitle: string): Promise<void> {
  const { state } = k.wb;
  const title = rawTitle.trim();
  const connection = state.engine.connection.value;
  if (!title || !connection) return;
  try {
    await k.ports.engine.renameSession(connection, session, state.workspace.workspace.value, title);
  } catch (error) {
    state.history.error.value = errorText(error);
    return;
  }
  const tab = tabOfSession(k, session);
  batch(() => {
    state.history.entries.value = state.history.entries.value.map((e) =>
      e.session === session ? { ...e, title } : e,
    );
    state.conversation.conversations.value = state.conversation.conversations.value.map((c) =>
      c.id === tab ? { ...c, title } : c,
    );
  });
}

/** Deletes the session in the engine; its tab, if open, closes with it. */
export async function deleteHistoryEntry(k: TurnKit, session: string): Promise<void> {
  const { state } = k.wb;
  const connection = state.engine.connection.value;
  if (!connection) return;
  try {
    await k.ports.engine.deleteSession(connection, session, state.workspace.workspace.value);
  } catch (error) {
    state.history.error.value = errorText(error);
    return;
  }
  disownSession(k.wb.deps.settings, accountId(state), session);
  const tab = tabOfSession(k, session);
  batch(() => {
    state.history.entries.value = state.history.entries.value.filter((e) => e.session !== session);
    const texts = { ...state.history.texts.value };
    delete texts[session];
    state.history.texts.value = texts;
    if (tab !== null) {
      closeConversation(k, tab);
      const map = { ...state.conversation.engineSessions.value };
      delete map[tab];
      state.conversation.engineSessions.value = map;
    }
  });
}
