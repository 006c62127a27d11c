// What the menu of a thread message offers, decided from the thread alone.
import type { ReplyVersion, ThreadMessage } from "../types";
import { canEdit } from "./rewind-plan";

export interface MessageOffers {
  copy: boolean;
  edit: boolean;
  fork: boolean;
  retry: boolean;
}

const NONE: MessageOffers = { copy: false, edit: false, fork: false, retry: false };

/**
 * `linked`: the conversation has an engine session, which editing and forking work on. Forking
 * takes the engine turns up to the message, so only messages of engine turns offer it.
 */
export function messageOffers(
  thread: readonly ThreadMessage[],
  message: ThreadMessage,
  busy: boolean,
  linked: boolean,
): MessageOffers {
  if (message.role === "system" || message.streaming || message.undone) return NONE;
  const index = thread.indexOf(message);
  const turn = turnOf(thread, index);
  const last = index === thread.length - 1;
  return {
    copy: message.text !== "",
    edit: linked && message.role === "user" && canEdit(thread, message.id, busy),
    fork: linked && !busy && turn !== null,
    // Off the engine only a failed turn can be sent again: nothing else would take the reply back.
    retry:
      !busy &&
      last &&
      message.role === "assistant" &&
      !message.commandRun &&
      turn !== null &&
      (linked || (message.error === true && message.retry !== undefined)),
  };
}

/** The engine turn a message belongs to: the engine id of the user message that began it. */
export function turnOf(thread: readonly ThreadMessage[], index: number): string | null {
  for (let i = index; i >= 0; i--) {
    const m = thread[i];
    if (m.role === "user") return m.id.startsWith("u-msg_") ? m.id.slice(2) : null;
  }
  return null;
}

/**
 * The earlier replies of the turn whose reply ends at `index` (its last message before the next
 * prompt), kept on the turn's prompt; null when it has none.
 */
export function versionsAt(
  thread: readonly ThreadMessage[],
  index: number,
): { turn: string; versions: ReplyVersion[] } | null {
  const message = thread[index];
  if (message?.role !== "assistant" || thread[index + 1]?.role === "assistant") return null;
  for (let i = index; i >= 0; i--) {
    const m = thread[i];
    if (m.role !== "user") continue;
    return m.replies?.length ? { turn: m.id.slice(2), versions: m.replies } : null;
  }
  return null;
}
