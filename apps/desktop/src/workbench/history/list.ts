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
  const { s, deps } = k.wb;
  const connection = s.engine.connection.value;
  const workspace = s.workspace.workspace.value;
  const account = accountId(s);
  const mine = ++generation;
  if (!connection || !workspace) {
    batch(() => {
      s.history.entries.value = [];
      s.history.loading.value = false;
    });
    return;
  }
  s.history.loading.value = true;
  try {
    const sessions = await k.ports.engine.listSessions(connection, workspace);
    if (mine !== generation || accountId(s) !== account) return;
    const owned = ownedSessions(deps.settings, account);
    batch(() => {
      s.history.entries.value = sessions.filter((e) => owned.has(e.id)).map(entryOf);
      s.history.error.value = "";
    });
  } catch (error) {
    if (mine === generation) s.history.error.value = errorText(error);
  } finally {
    if (mine === generation) s.history.loading.value = false;
  }
}

/** The tab that holds the engine session, if one is open. */
export function tabOfSession(k: TurnKit, session: string): string | null {
  const { s } = k.wb;
  const map = s.conversation.engineSessions.value;
  const found = s.conversation.conversations.value.find(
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
  const { s } = k.wb;
  let id = tabOfSession(k, session);
  if (id === null) {
    const entry = s.history.entries.value.find((e) => e.session === session);
    const workspace = s.workspace.workspace.value;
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
      s.conversation.conversations.value = [created, ...s.conversation.conversations.value];
      s.conversation.engineSessions.value = { ...s.conversation.engineSessions.value, [created.id]: session };
      s.history.restoring.value = { ...s.history.restoring.value, [created.id]: "loading" };
    });
    openConversation(k, id);
    void loadThread(k, id);
  } else {
    openConversation(k, id);
  }
  s.history.focus.value = hit ? { conversationId: id, ...hit } : null;
}

export async function renameHistoryEntry(k: TurnKit, session: string, rawTitle: string): Promise<void> {
  const { s } = k.wb;
  const title = rawTitle.trim();
  const connection = s.engine.connection.value;
  if (!title || !connection) return;
  try {
    await k.ports.engine.renameSession(connection, session, s.workspace.workspace.value, title);
  } catch (error) {
    s.history.error.value = errorText(error);
    return;
  }
  const tab = tabOfSession(k, session);
  batch(() => {
    s.history.entries.value = s.history.entries.value.map((e) =>
      e.session === session ? { ...e, title } : e,
    );
    s.conversation.conversations.value = s.conversation.conversations.value.map((c) =>
      c.id === tab ? { ...c, title } : c,
    );
  });
}

/** Deletes the session in the engine; its tab, if open, closes with it. */
export async function deleteHistoryEntry(k: TurnKit, session: string): Promise<void> {
  const { s } = k.wb;
  const connection = s.engine.connection.value;
  if (!connection) return;
  try {
    await k.ports.engine.deleteSession(connection, session, s.workspace.workspace.value);
  } catch (error) {
    s.history.error.value = errorText(error);
    return;
  }
  disownSession(k.wb.deps.settings, accountId(s), session);
  const tab = tabOfSession(k, session);
  batch(() => {
    s.history.entries.value = s.history.entries.value.filter((e) => e.session !== session);
    const texts = { ...s.history.texts.value };
    delete texts[session];
    s.history.texts.value = texts;
    if (tab !== null) {
      closeConversation(k, tab);
      const map = { ...s.conversation.engineSessions.value };
      delete map[tab];
      s.conversation.engineSessions.value = map;
    }
  });
}
