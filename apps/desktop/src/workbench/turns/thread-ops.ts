// Messages live in the open thread while their conversation is open and in the conversation's
// record otherwise, so a turn that ends after the user switched tabs still lands in its own
// conversation, and coming back shows the thread again.
import type { WorkbenchState } from "../state";
import { randomId } from "../text/text";
import type { Conversation, ThreadMessage } from "../types";

export const NEW_CONVERSATION_TITLE = "新的对话";

export function makeConversation(nowSeconds: number): Conversation {
  return { id: randomId("local-", 8), title: NEW_CONVERSATION_TITLE, updated_at: nowSeconds, messages: [] };
}

function updateRecord(s: WorkbenchState, id: string, change: (c: Conversation) => Conversation): void {
  s.conversation.conversations.value = s.conversation.conversations.value.map((c) =>
    c.id === id ? change(c) : c,
  );
}

/** Appends to the thread of `conversationId` (the open thread when it is open or when none is). */
export function addMessage(s: WorkbenchState, conversationId: string | null, message: ThreadMessage): void {
  if (conversationId === null || conversationId === s.conversation.openId.value) {
    s.conversation.thread.value = [...s.conversation.thread.value, message];
  } else {
    updateRecord(s, conversationId, (c) => ({ ...c, messages: [...c.messages, message] }));
  }
}

export function patchMessage(
  s: WorkbenchState,
  conversationId: string | null,
  messageId: string,
  patch: Partial<ThreadMessage>,
): void {
  const apply = (list: ThreadMessage[]) => list.map((m) => (m.id === messageId ? { ...m, ...patch } : m));
  if (conversationId === null || conversationId === s.conversation.openId.value) {
    const thread = s.conversation.thread.value;
    if (thread.some((m) => m.id === messageId)) s.conversation.thread.value = apply(thread);
  } else {
    updateRecord(s, conversationId, (c) => ({ ...c, messages: apply(c.messages) }));
  }
}

/** The messages of `conversationId`: the open thread when it is open, else its record's. */
export function messagesOf(s: WorkbenchState, conversationId: string): readonly ThreadMessage[] {
  if (conversationId === s.conversation.openId.value) return s.conversation.thread.value;
  return s.conversation.conversations.value.find((c) => c.id === conversationId)?.messages ?? [];
}

/** Changes the messages of `conversationId` wherever they live now. */
export function updateMessages(
  s: WorkbenchState,
  conversationId: string,
  change: (list: ThreadMessage[]) => ThreadMessage[],
): void {
  if (conversationId === s.conversation.openId.value) {
    s.conversation.thread.value = change(s.conversation.thread.value);
  } else {
    updateRecord(s, conversationId, (c) => ({ ...c, messages: change(c.messages) }));
  }
}

/** Writes the open thread back into the open conversation's record. */
export function saveOpenThread(s: WorkbenchState): void {
  const openId = s.conversation.openId.value;
  if (openId === null) return;
  const thread = s.conversation.thread.value;
  updateRecord(s, openId, (c) => ({ ...c, messages: thread }));
}

/** Whether the conversation's record holds no messages yet: only then does a turn name it. */
export function isUntitled(s: WorkbenchState, conversationId: string | null): boolean {
  const record = s.conversation.conversations.value.find((c) => c.id === conversationId);
  return record !== undefined && record.messages.length === 0;
}

/** Marks the conversation as changed now and, when `rename` is set, titles it after the text. */
export function applyTitle(
  s: WorkbenchState,
  conversationId: string | null,
  text: string,
  nowSeconds: number,
  rename: boolean,
): void {
  if (conversationId === null) return;
  updateRecord(s, conversationId, (c) => ({
    ...c,
    updated_at: nowSeconds,
    title: rename ? text.slice(0, 28) : c.title,
  }));
}

/** Puts messages read back from the engine in front of whatever the thread holds by now. */
export function prependMessages(s: WorkbenchState, conversationId: string, messages: ThreadMessage[]): void {
  if (conversationId === s.conversation.openId.value) {
    s.conversation.thread.value = [...messages, ...s.conversation.thread.value];
  } else {
    updateRecord(s, conversationId, (c) => ({ ...c, messages: [...messages, ...c.messages] }));
  }
}

/** Links the conversation to its engine session (in `workspace`). */
export function linkSession(
  s: WorkbenchState,
  conversationId: string,
  session: string,
  workspace: string,
): void {
  updateRecord(s, conversationId, (c) => ({ ...c, session, workspace }));
}
