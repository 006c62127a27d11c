// Find in the open thread (Ctrl+F): every occurrence of the words, the current one, "3/12".
import type { WorkbenchState } from "../state";
import type { ThreadMessage } from "../types";
import { findRanges } from "./search";

export interface FindMatch {
  messageId: string;
  /** Which occurrence within that message's text, counting from 0. */
  occurrence: number;
}

/** Command blocks are left out: their text is not drawn as one piece that could be marked. */
export function findMatches(thread: readonly ThreadMessage[], rawQuery: string): FindMatch[] {
  const query = rawQuery.trim();
  if (!query) return [];
  const matches: FindMatch[] = [];
  for (const m of thread) {
    if (m.commandRun) continue;
    findRanges(m.text, query).forEach((_, occurrence) => matches.push({ messageId: m.id, occurrence }));
  }
  return matches;
}

export function findCount(index: number, total: number): string {
  return total === 0 ? "0/0" : `${Math.min(index, total - 1) + 1}/${total}`;
}

export function openFind(s: WorkbenchState): void {
  if (!s.history.find.value) s.history.find.value = { query: "", index: 0 };
}

export function closeFind(s: WorkbenchState): void {
  s.history.find.value = null;
}

export function setFindQuery(s: WorkbenchState, query: string): void {
  s.history.find.value = { query, index: 0 };
}

/** Moves to the next (1) or previous (-1) occurrence, wrapping around. */
export function stepFind(s: WorkbenchState, direction: 1 | -1): void {
  const find = s.history.find.value;
  if (!find) return;
  const total = findMatches(s.conversation.thread.value, find.query).length;
  if (total === 0) return;
  s.history.find.value = { ...find, index: (((find.index + direction) % total) + total) % total };
}

/** The words to mark in the open thread and the occurrence that is current, if any. */
export function activeMarks(s: WorkbenchState): { query: string; current: FindMatch | null } | null {
  const find = s.history.find.value;
  if (find && find.query.trim()) {
    const matches = findMatches(s.conversation.thread.value, find.query);
    return { query: find.query.trim(), current: matches[Math.min(find.index, matches.length - 1)] ?? null };
  }
  const focus = s.history.focus.value;
  if (focus && focus.conversationId === s.conversation.openId.value && focus.query) {
    const first = findMatches(s.conversation.thread.value, focus.query).find(
      (m) => m.messageId === focus.messageId,
    );
    return { query: focus.query, current: first ?? null };
  }
  return null;
}
