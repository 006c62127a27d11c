// What editing an earlier message takes away: the message and everything after it leave what the
// model sees, and the files of those turns go back. Plain functions over the thread.
import type { ThreadMessage } from "../types";

/** Engine turns: a thread's user message id is "u-" + the engine's id of the prompt. */
const TURN_PREFIX = "u-msg_";

export interface RewindPlan {
  /** The engine's id of the edited message: the session is reverted to just before it. */
  revertAt: string;
  /** The turns from it on that changed files, latest first, as undo takes them. */
  fileKeys: string[];
  /** How many messages go. */
  count: number;
}

const isTurn = (m: ThreadMessage) => m.role === "user" && m.id.startsWith(TURN_PREFIX);

/** Whether a message can be edited now: an engine turn's prompt, and no reply after it still runs. */
export function canEdit(thread: readonly ThreadMessage[], messageId: string, busy: boolean): boolean {
  return !busy && rewindPlan(thread, messageId) !== null;
}

export function rewindPlan(thread: readonly ThreadMessage[], messageId: string): RewindPlan | null {
  const index = thread.findIndex((m) => m.id === messageId);
  const message = thread[index];
  if (!message || !isTurn(message) || message.undone) return null;
  const later = thread.slice(index);
  if (later.some((m) => m.streaming)) return null;
  return { revertAt: message.id.slice(2), fileKeys: filesFrom(later), count: later.length };
}

/** Live turns that changed files, latest first. */
function filesFrom(messages: readonly ThreadMessage[]): string[] {
  return messages
    .filter((m) => isTurn(m) && !m.undone && (m.changedFiles ?? 0) > 0)
    .map((m) => m.id.slice(2))
    .reverse();
}

/**
 * The turns sent since the rewind (from its edited message `at` on) whose files "恢复" takes
 * back before the rewound ones come back; latest first. None when `at` is not in the thread.
 */
export function filesSince(thread: readonly ThreadMessage[], at: string | null): string[] {
  const index = at === null ? -1 : thread.findIndex((m) => m.id === "u-" + at);
  return index < 0 ? [] : filesFrom(thread.slice(index));
}

/** The last user message that can be edited: what Up in an empty composer edits. */
export function lastEditable(thread: readonly ThreadMessage[], busy: boolean): string | null {
  for (let i = thread.length - 1; i >= 0; i--) {
    if (thread[i].role === "user") return canEdit(thread, thread[i].id, busy) ? thread[i].id : null;
  }
  return null;
}
