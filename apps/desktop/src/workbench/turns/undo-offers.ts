// Which turns of a conversation offer to undo their file changes, and which offer to restore
// them. The engine hides everything from a reverted turn on, so undone turns always form the end
// of the conversation: undoing a turn undoes the later ones with it, and restoring a turn restores
// the undone ones before it. Once a new prompt follows them the engine has deleted them.

import type { ThreadMessage } from "../types";

export interface TurnEntry {
  /** The engine's id of the turn's user message; its snapshots are kept under it. */
  key: string;
  /** Files the turn changed; 0 for a turn that changed none. */
  files: number;
  undone: boolean;
}

export type TurnOffer =
  /** Undo these turns' files, latest first; more than one when later turns go with it. */
  | { kind: "undo"; keys: string[] }
  /** Redo these turns' files, earliest first; `next` is the first turn left undone, if any. */
  | { kind: "restore"; keys: string[]; next: string | null }
  | null;

/** The offer of each turn, in the conversation's order. */
export function turnOffers(turns: readonly TurnEntry[]): TurnOffer[] {
  const firstUndone = turns.findIndex((t) => t.undone);
  // Undone turns followed by a live one were deleted by the engine: nothing to restore there.
  const restorable = firstUndone >= 0 && turns.slice(firstUndone).every((t) => t.undone);
  return turns.map((turn, i) => {
    if (turn.files === 0) return null;
    if (!turn.undone) {
      const live = turns.slice(i).filter((t) => !t.undone && t.files > 0);
      return { kind: "undo", keys: live.map((t) => t.key).reverse() };
    }
    if (!restorable) return null;
    const keys = turns
      .slice(firstUndone, i + 1)
      .filter((t) => t.files > 0)
      .map((t) => t.key);
    return { kind: "restore", keys, next: turns[i + 1]?.key ?? null };
  });
}

/** What the thread shows under a turn that changed files. */
export interface TurnRow {
  key: string;
  files: number;
  undone: boolean;
  offer: TurnOffer;
}

/** The engine's user message ids ("msg_…") key the turns; a thread message adds "u-". */
const TURN_PREFIX = "u-msg_";

/**
 * The row of each turn that changed files, by the id of the turn's last message (its reply, or the
 * prompt alone when no reply came).
 */
export function turnRows(thread: readonly ThreadMessage[]): Map<string, TurnRow> {
  const turns: (TurnEntry & { last: string })[] = [];
  // The agent turn that later messages belong to; a prompt answered off the engine ends it.
  let current: (TurnEntry & { last: string }) | null = null;
  for (const message of thread) {
    if (message.role === "user") {
      if (!message.id.startsWith(TURN_PREFIX)) {
        current = null;
        continue;
      }
      current = {
        key: message.id.slice(2),
        files: message.changedFiles ?? 0,
        undone: Boolean(message.undone),
        last: message.id,
      };
      turns.push(current);
    } else if (current !== null && message.commandRun === undefined) {
      // A command-mode command run after the turn is not part of it: the row stays under the reply.
      current.last = message.id;
    }
  }
  const offers = turnOffers(turns);
  const rows = new Map<string, TurnRow>();
  turns.forEach((turn, i) => {
    if (turn.files === 0) return;
    rows.set(turn.last, { key: turn.key, files: turn.files, undone: turn.undone, offer: offers[i] });
  });
  return rows;
}
