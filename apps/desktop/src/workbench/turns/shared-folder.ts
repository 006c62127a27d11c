// Two conversations' turns in one folder see each other's changes. The second to start says so,
// once per conversation, and points to a worktree of its own.
import { turnStateOf } from "../turn-state";
import type { RunningTurn, TurnKit } from "./runtime";

export const SHARED_FOLDER_NOTICE = "另一个对话正在这个文件夹里工作";
export const SHARED_FOLDER_HINT = "在新工作树中开始对话，就不会改到彼此的文件。";

const told = new WeakMap<TurnKit, Set<string>>();

/** The engine turns other than `turn` running in its folder now. */
export function turnsInSameFolder(k: TurnKit, turn: RunningTurn): RunningTurn[] {
  return [...k.rt.turns.values()].filter(
    (t) => t !== turn && t.onEngine && !t.stopped && t.workspace !== "" && t.workspace === turn.workspace,
  );
}

export function noteSharedFolder(k: TurnKit, turn: RunningTurn): void {
  const id = turn.conversationId;
  if (id === null || turnsInSameFolder(k, turn).length === 0) return;
  let seen = told.get(k);
  if (!seen) told.set(k, (seen = new Set()));
  if (seen.has(id)) return;
  seen.add(id);
  turn.state.notice.value = SHARED_FOLDER_NOTICE;
}

export function dismissNotice(k: TurnKit, conversationId: string | null): void {
  turnStateOf(k.wb.state, conversationId).notice.value = null;
}
