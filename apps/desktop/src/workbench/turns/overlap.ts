// Turns of two conversations that ran at the same time in one folder: each one's snapshots hold
// the other's changes too, so undoing one would put back what the other changed. The files both
// turns' snapshots list are named in the undo dialog and left alone unless the user ticks them.

/** When a turn with snapshots ran, and where. */
export interface TurnWindow {
  key: string;
  conversationId: string;
  workspace: string;
  /** Milliseconds of the workbench clock; `end` is null while the turn runs. */
  start: number;
  end: number | null;
}

/** The turns of other conversations in the same folder whose time overlapped turn `key`'s. */
export function overlappingTurns(log: readonly TurnWindow[], key: string, now: number): TurnWindow[] {
  const own = log.find((w) => w.key === key);
  if (!own) return [];
  const ownEnd = own.end ?? now;
  return log.filter(
    (w) =>
      w.key !== key &&
      w.conversationId !== own.conversationId &&
      w.workspace === own.workspace &&
      w.start < ownEnd &&
      own.start < (w.end ?? now),
  );
}

/** A file of the turn being undone that another conversation's turn changed too. */
export interface SharedFile {
  path: string;
  /** The other conversation. */
  conversationId: string;
}

/** The paths of `own` that the overlapping turns' changes list too, each once, in `own`'s order. */
export function sharedFiles(
  own: readonly string[],
  others: readonly { conversationId: string; paths: readonly string[] }[],
): SharedFile[] {
  const shared: SharedFile[] = [];
  for (const path of own) {
    const other = others.find((o) => o.paths.includes(path));
    if (other && !shared.some((f) => f.path === path))
      shared.push({ path, conversationId: other.conversationId });
  }
  return shared;
}

export const TURN_LOG_KEY = "corvane.turnTimes";
/** The latest turns kept across restarts: enough for the undo rows a thread offers. */
const KEPT_TURNS = 200;

/** The stored windows of ended turns, with the files each one's undo leaves alone. */
export function readTurnLog(text: string): { log: TurnWindow[]; kept: Map<string, readonly string[]> } {
  const log: TurnWindow[] = [];
  const kept = new Map<string, readonly string[]>();
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { log, kept };
  }
  for (const raw of Array.isArray(value) ? (value as Record<string, unknown>[]) : []) {
    const { key, conversationId, workspace, start, end } = raw ?? {};
    if (typeof key !== "string" || typeof conversationId !== "string" || typeof workspace !== "string")
      continue;
    if (typeof start !== "number" || typeof end !== "number") continue;
    log.push({ key, conversationId, workspace, start, end });
    if (Array.isArray(raw.kept) && raw.kept.every((p) => typeof p === "string"))
      kept.set(key, raw.kept as string[]);
  }
  return { log, kept };
}

export function writeTurnLog(
  log: readonly TurnWindow[],
  kept: ReadonlyMap<string, readonly string[]>,
): string {
  const ended = log.filter((w) => w.end !== null).slice(-KEPT_TURNS);
  if (ended.length === 0) return "";
  return JSON.stringify(ended.map((w) => (kept.get(w.key)?.length ? { ...w, kept: kept.get(w.key) } : w)));
}
