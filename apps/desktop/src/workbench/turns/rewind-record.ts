// The rewind a conversation keeps after an edited message was sent, and its end.
import type { WorkbenchState } from "../state";
import type { Conversation, Rewind } from "../types";
import type { TurnKit } from "./runtime";
import { sessionOf } from "./turn-undo";

export function recordOf(s: WorkbenchState, id: string): Conversation | undefined {
  return s.conversation.conversations.value.find((c) => c.id === id);
}

export function setRewind(s: WorkbenchState, id: string, rewind: Rewind | undefined): void {
  s.conversation.conversations.value = s.conversation.conversations.value.map((c) => {
    if (c.id !== id) return c;
    const next = { ...c, rewind };
    if (!rewind) delete next.rewind;
    return next;
  });
}

/**
 * A message sent after the edited one ends the rewind: from then on the engine has deleted the
 * rewound messages from the conversation, and its copy is let go.
 */
export function endRewind(k: TurnKit, conversationId: string | null): void {
  const { state } = k.wb;
  const record = conversationId === null ? undefined : recordOf(state, conversationId);
  const rewind = record?.rewind;
  if (!record || !rewind || rewind.at === null) return;
  setRewind(state, record.id, undefined);
  const connection = state.engine.connection.value;
  const place = sessionOf(k, record.id);
  if (connection && place)
    void k.ports.engine.deleteSession(connection, rewind.backup, place.workspace).catch(() => undefined);
}
