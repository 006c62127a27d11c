// Taking back what an agent turn did to the workspace, and putting it back again. The host keeps a
// snapshot of the workspace before and after every turn; undo puts the turn's files back from
// them, and the engine's session revert hides the turn's messages from the model. Restore does
// both the other way. Files the user edited since go to the trash first, never lost.
import type { TurnChanges, TurnDirection } from "../../host/commands";
import { errorText } from "../text/error-text";
import type { WorkbenchState } from "../state";
import { randomId } from "../text/text";
import type { ThreadMessage, TurnUndoAsk } from "../types";
import { addMessage, messagesOf, updateMessages } from "./thread-ops";
import { nowSeconds, type TurnKit } from "./runtime";
import { turnRows } from "./undo-offers";
import { overlappingTurns, sharedFiles, TURN_LOG_KEY, writeTurnLog, type TurnWindow } from "./overlap";
import { turnView } from "../turn-state";

/** How many of a restored conversation's latest turns read their file counts. */
export const RESTORED_TURNS = 20;

const UNDO_FAILED = "撤销失败：";
const RESTORE_FAILED = "恢复失败：";

/** One at a time: the snapshots share one private index per workspace. */
function queued<T>(k: TurnKit, job: () => Promise<T>): Promise<T> {
  const run = k.rt.turnFiles.then(job, job);
  k.rt.turnFiles = run.catch(() => undefined);
  return run;
}

const userId = (key: string) => "u-" + key;

/** Marks the messages from turn `from` up to (not including) turn `to` undone or not. */
function markUndone(
  s: WorkbenchState,
  conversationId: string,
  from: string,
  to: string | null,
  undone: boolean,
): void {
  updateMessages(s, conversationId, (list) => {
    const start = list.findIndex((m) => m.id === userId(from));
    const found = to === null ? -1 : list.findIndex((m) => m.id === userId(to));
    const end = found < 0 ? list.length : found;
    if (start < 0) return list;
    return list.map((m, i) => (i >= start && i < end && Boolean(m.undone) !== undone ? { ...m, undone } : m));
  });
}

/** Sets the file counts of turns by their keys, in one change of the thread. */
function setChangedFiles(
  s: WorkbenchState,
  conversationId: string,
  counts: ReadonlyMap<string, number>,
): void {
  updateMessages(s, conversationId, (list) =>
    list.map((m) => {
      const files = m.role === "user" ? counts.get(m.id.slice(2)) : undefined;
      return files !== undefined && m.changedFiles !== files ? { ...m, changedFiles: files } : m;
    }),
  );
}

export function sessionOf(k: TurnKit, conversationId: string): { session: string; workspace: string } | null {
  const { state } = k.wb;
  const record = state.conversation.conversations.value.find((c) => c.id === conversationId);
  const session = state.conversation.engineSessions.value[conversationId] ?? record?.session;
  const workspace = record?.workspace ?? state.workspace.workspace.value;
  return session && workspace ? { session, workspace } : null;
}

/** Notes that a turn with snapshots starts now; `closeTurnWindow` once its last snapshot is kept. */
export function openTurnWindow(
  k: TurnKit,
  conversationId: string,
  workspace: string,
  key: string,
): TurnWindow {
  const window: TurnWindow = { key, conversationId, workspace, start: k.wb.deps.clock.now(), end: null };
  k.rt.turnLog.push(window);
  return window;
}

export function closeTurnWindow(k: TurnKit, window: TurnWindow): void {
  window.end = k.wb.deps.clock.now();
  saveTurnLog(k);
}

function saveTurnLog(k: TurnKit): void {
  k.wb.deps.settings.write(TURN_LOG_KEY, writeTurnLog(k.rt.turnLog, k.rt.keptFiles));
}

export const UNDO_WAITS = "另一个对话正在这个文件夹里工作，等它这一轮结束后再撤销。";

/**
 * The files of the dialog's turns that turns of other conversations, run in the same folder at
 * the same time, changed too; or why the undo must wait (such a turn still runs).
 */
async function sharedWithOthers(
  k: TurnKit,
  workspace: string,
  turns: { key: string; changes: TurnChanges }[],
): Promise<{ shared: { path: string; conversation: string }[]; waitFor?: string }> {
  const now = k.wb.deps.clock.now();
  const others = new Map<string, TurnWindow>();
  for (const turn of turns)
    for (const w of overlappingTurns(k.rt.turnLog, turn.key, now)) others.set(w.key, w);
  if ([...others.values()].some((w) => w.end === null)) return { shared: [], waitFor: UNDO_WAITS };
  const lists = [];
  for (const w of others.values()) {
    const changes = await queued(k, () => k.ports.turnFiles.changes(workspace, w.key, "undo")).catch(
      () => null,
    );
    if (changes) lists.push({ conversationId: w.conversationId, paths: changes.files.map((f) => f.path) });
  }
  const own = turns.flatMap((t) => t.changes.files.map((f) => f.path));
  const titles = new Map(k.wb.state.conversation.conversations.value.map((c) => [c.id, c.title]));
  return {
    shared: sharedFiles(own, lists).map((f) => ({
      path: f.path,
      conversation: titles.get(f.conversationId) ?? "",
    })),
  };
}

/** What the undo and redo of the dialog's turns leave alone: the shared files not ticked. */
function keepForAsk(k: TurnKit, ask: TurnUndoAsk): void {
  const keep = (ask.shared ?? []).map((f) => f.path).filter((p) => !(ask.include ?? []).includes(p));
  for (const turn of ask.turns ?? []) {
    const own = new Set(turn.changes.files.map((f) => f.path));
    const kept = keep.filter((p) => own.has(p));
    if (kept.length) k.rt.keptFiles.set(turn.key, kept);
    else k.rt.keptFiles.delete(turn.key);
  }
  saveTurnLog(k);
}

/** Ticks or unticks a shared file in the undo dialog: ticked, it is undone too. */
export function toggleSharedFile(k: TurnKit, path: string): void {
  const ask = k.wb.state.views.turnUndo.value;
  if (!ask || ask.busy) return;
  const include = ask.include ?? [];
  const next = {
    ...ask,
    include: include.includes(path) ? include.filter((p) => p !== path) : [...include, path],
  };
  k.wb.state.views.turnUndo.value = next;
  keepForAsk(k, next);
}

/** The workspace before a turn; null when it cannot be taken (the turn then offers no undo). */
export function snapshotBeforeTurn(k: TurnKit, workspace: string): Promise<string | null> {
  return queued(k, () => k.ports.turnFiles.snapshot(workspace)).catch(() => null);
}

/** Keeps the turn's snapshots and shows how many files it changed. */
export async function recordTurn(
  k: TurnKit,
  conversationId: string,
  workspace: string,
  key: string,
  before: string,
): Promise<void> {
  const files = k.ports.turnFiles;
  try {
    const changes = await queued(k, async () => {
      const after = await files.snapshot(workspace);
      await files.record(workspace, key, before, after);
      return files.changes(workspace, key, "undo");
    });
    setChangedFiles(k.wb.state, conversationId, new Map([[key, changeCount(changes)]]));
  } catch {
    // No snapshot, no undo: the turn itself went as it went.
  }
}

/**
 * What the turn's row counts: its files, and each git directory it moved or removed, which undo
 * does not put back but whose dialog says what to do.
 */
function changeCount(changes: TurnChanges): number {
  return changes.files.length + changes.git_dirs.length;
}

/**
 * The file counts of a conversation's latest turns read back from the engine, from the snapshots
 * the host kept; read when the conversation is shown, once.
 */
export async function readTurnFiles(k: TurnKit, conversationId: string, workspace: string): Promise<void> {
  let reading = readingTurns.get(k);
  if (!reading) readingTurns.set(k, (reading = new Set()));
  if (reading.has(conversationId)) return;
  reading.add(conversationId);
  try {
    await readCounts(k, conversationId, workspace);
  } finally {
    reading.delete(conversationId);
  }
}

/** Conversations whose turn counts are being read, so opening one twice reads them once. */
const readingTurns = new WeakMap<TurnKit, Set<string>>();

async function readCounts(k: TurnKit, conversationId: string, workspace: string): Promise<void> {
  const keys = messagesOf(k.wb.state, conversationId)
    .filter((m) => m.role === "user" && m.id.startsWith("u-msg_") && m.changedFiles === undefined)
    .map((m) => m.id.slice(2))
    .slice(-RESTORED_TURNS);
  const counts = new Map<string, number>();
  for (const key of keys) {
    const files = await queued(k, () => k.ports.turnFiles.changes(workspace, key, "undo")).then(
      changeCount,
      () => 0,
    );
    counts.set(key, files);
  }
  if (counts.size > 0) setChangedFiles(k.wb.state, conversationId, counts);
}

/** Opens the confirm dialog for undoing the turn `key` of the open conversation. */
export async function askTurnUndo(k: TurnKit, key: string): Promise<void> {
  const { state } = k.wb;
  const conversationId = state.conversation.openId.value;
  if (conversationId === null || turnView(state, conversationId).busy.value) return;
  const row = [...turnRows(state.conversation.thread.value).values()].find((r) => r.key === key);
  const place = sessionOf(k, conversationId);
  if (row?.offer?.kind !== "undo" || !place) return;
  await openUndoAsk(
    k,
    { conversationId, keys: row.offer.keys, turns: null, busy: false, error: null },
    place,
  );
}

/** Shows the confirm dialog and reads what undoing each of its turns changes. */
export async function openUndoAsk(k: TurnKit, ask: TurnUndoAsk, place: { workspace: string }): Promise<void> {
  const { state } = k.wb;
  state.views.turnUndo.value = ask;
  const prompts = new Map(messagesOf(state, ask.conversationId).map((m) => [m.id, m.text]));
  try {
    const turns = [];
    for (const turnKey of ask.keys) {
      const changes = await queued(k, () => k.ports.turnFiles.changes(place.workspace, turnKey, "undo"));
      turns.push({ key: turnKey, prompt: prompts.get(userId(turnKey)) ?? "", changes });
    }
    const { shared, waitFor } = await sharedWithOthers(k, place.workspace, turns);
    const read: TurnUndoAsk = { ...ask, turns, shared, include: [], ...(waitFor ? { waitFor } : {}) };
    if (state.views.turnUndo.value === ask) {
      state.views.turnUndo.value = read;
      keepForAsk(k, read);
    }
  } catch (error) {
    if (state.views.turnUndo.value === ask) state.views.turnUndo.value = { ...ask, error: errorText(error) };
  }
}

export function cancelTurnUndo(k: TurnKit): void {
  if (!k.wb.state.views.turnUndo.value?.busy) k.wb.state.views.turnUndo.value = null;
}

/** Undoes the dialog's turns: the engine forgets them first, so a failure there changes nothing. */
export async function confirmTurnUndo(k: TurnKit): Promise<void> {
  const { state } = k.wb;
  const ask = state.views.turnUndo.value;
  const connection = state.engine.connection.value;
  const place = ask && sessionOf(k, ask.conversationId);
  if (!ask || ask.busy || !ask.turns || ask.waitFor || !place || !connection) return;
  if (ask.edit) return;
  const earliest = ask.keys[ask.keys.length - 1];
  state.views.turnUndo.value = { ...ask, busy: true, error: null };
  try {
    await k.ports.engine.revertSession(connection, place.session, place.workspace, earliest);
    for (const key of ask.keys) {
      await apply(k, place.workspace, key, "undo");
    }
    markUndone(state, ask.conversationId, earliest, null, true);
    state.views.turnUndo.value = null;
  } catch (error) {
    state.views.turnUndo.value = { ...ask, busy: false, error: UNDO_FAILED + errorText(error) };
  }
}

/** Restores the undone turns up to `key`, files first, then the engine's messages. */
export async function restoreTurn(k: TurnKit, key: string): Promise<void> {
  const { state } = k.wb;
  const conversationId = state.conversation.openId.value;
  const connection = state.engine.connection.value;
  if (
    conversationId === null ||
    !connection ||
    turnView(state, conversationId).busy.value ||
    state.views.turnRestoring.value
  )
    return;
  const row = [...turnRows(state.conversation.thread.value).values()].find((r) => r.key === key);
  const place = sessionOf(k, conversationId);
  if (row?.offer?.kind !== "restore" || !place) return;
  const { keys, next } = row.offer;
  state.views.turnRestoring.value = key;
  const trashed: string[] = [];
  try {
    for (const turnKey of keys) {
      const changes = await apply(k, place.workspace, turnKey, "redo");
      trashed.push(...changes.files.filter((f) => f.changed_since).map((f) => f.path));
    }
    const engine = k.ports.engine;
    await engine.unrevertSession(connection, place.session, place.workspace);
    // Turns after this one stay undone: the engine's revert moves to the first of them.
    if (next) await engine.revertSession(connection, place.session, place.workspace, next);
    markUndone(state, conversationId, keys[0], next, false);
    if (trashed.length > 0) notice(k, conversationId, trashedNotice(trashed));
  } catch (error) {
    notice(k, conversationId, RESTORE_FAILED + errorText(error), true);
  } finally {
    state.views.turnRestoring.value = null;
  }
}

export function apply(
  k: TurnKit,
  workspace: string,
  key: string,
  direction: TurnDirection,
): Promise<TurnChanges> {
  // Both ways leave alone what another conversation's turn changed too, unless the user ticked it.
  const keep = k.rt.keptFiles.get(key) ?? [];
  return queued(k, () => k.ports.turnFiles.apply(workspace, key, direction, keep));
}

export function trashedNotice(paths: readonly string[]): string {
  return `你之后修改过的 ${paths.length} 个文件已先移到回收站：${paths.join("、")}`;
}

export function notice(k: TurnKit, conversationId: string, text: string, error = false): void {
  const { state } = k.wb;
  const message: ThreadMessage = { id: randomId("n-", 8), role: "system", text, created_at: nowSeconds(k) };
  if (error) message.error = true;
  addMessage(state, conversationId === state.conversation.openId.value ? null : conversationId, message);
}
