// Editing an earlier message and sending it again. The engine's revert takes the message and
// everything after it away from the model (and deletes them with the next prompt), the turns'
// files go back through turn undo, and the edited text is sent. A copy of the session taken just
// before keeps the rewound messages, so "恢复" can bring them and their files back until the
// next message is sent.
import { turnView } from "../turn-state";
import { errorText } from "../text/error-text";
import { threadFromEngine } from "../history/rebuild";
import { batch } from "../signals";
import type { EngineConnection, TurnUndoAsk } from "../types";
import { filesSince, lastEditable, rewindPlan, type RewindPlan } from "./rewind-plan";
import { recordOf, setRewind } from "./rewind-record";
import type { TurnKit } from "./runtime";
import { send } from "./send";
import { linkSession, messagesOf, updateMessages } from "./thread-ops";
import { apply, notice, openUndoAsk, sessionOf, trashedNotice } from "./turn-undo";

const EDIT_FAILED = "重新发送失败：";
const RESTORE_FAILED = "恢复失败：";

/** "编辑": the message becomes a text box in place. */
export function startEdit(k: TurnKit, messageId: string): void {
  const { state } = k.wb;
  const id = state.conversation.openId.value;
  const thread = state.conversation.thread.value;
  if (id === null || turnView(state, state.conversation.openId.value).busy.value || !sessionOf(k, id)) return;
  if (!rewindPlan(thread, messageId)) return;
  const text = thread.find((m) => m.id === messageId)?.text ?? "";
  state.views.editing.value = { conversationId: id, messageId, text };
}

/** Up in an empty composer: edits the last message, when it can be edited. */
export function editLastMessage(k: TurnKit): boolean {
  const { state } = k.wb;
  const last = lastEditable(
    state.conversation.thread.value,
    turnView(state, state.conversation.openId.value).busy.value,
  );
  if (!last) return false;
  startEdit(k, last);
  return state.views.editing.value?.messageId === last;
}

export function setEditText(k: TurnKit, text: string): void {
  const edit = k.wb.state.views.editing.value;
  if (edit) k.wb.state.views.editing.value = { ...edit, text };
}

export function cancelEdit(k: TurnKit): void {
  k.wb.state.views.editing.value = null;
}

/**
 * "发送" on the edited message: asks first when files go back (the dialog names them), then
 * rewinds and sends.
 */
export async function submitEdit(k: TurnKit): Promise<void> {
  const { state } = k.wb;
  const edit = state.views.editing.value;
  if (!edit || !edit.text.trim() || turnView(state, state.conversation.openId.value).busy.value) return;
  if (edit.conversationId !== state.conversation.openId.value) return;
  const plan = rewindPlan(state.conversation.thread.value, edit.messageId);
  const place = sessionOf(k, edit.conversationId);
  if (!plan || !place) return;
  const ask: TurnUndoAsk = {
    conversationId: edit.conversationId,
    keys: plan.fileKeys,
    turns: null,
    busy: false,
    error: null,
    edit: { messageId: edit.messageId, text: edit.text.trim() },
  };
  if (plan.fileKeys.length > 0) return openUndoAsk(k, ask, place);
  state.views.turnUndo.value = { ...ask, turns: [] };
  await confirmEdit(k);
}

/** The dialog's confirmation: rewind, then send the edited text. */
export async function confirmEdit(k: TurnKit): Promise<void> {
  const { state } = k.wb;
  const ask = state.views.turnUndo.value;
  const connection = state.engine.connection.value;
  const place = ask && sessionOf(k, ask.conversationId);
  const plan = ask?.edit && rewindPlan(messagesOf(state, ask.conversationId), ask.edit.messageId);
  if (!ask?.edit || ask.busy || !ask.turns || ask.waitFor || !place || !connection || !plan) return;
  state.views.turnUndo.value = { ...ask, busy: true, error: null };
  try {
    await rewind(k, ask.conversationId, plan, { ...place, connection });
  } catch (error) {
    state.views.turnUndo.value = { ...ask, busy: false, error: EDIT_FAILED + errorText(error) };
    return;
  }
  batch(() => {
    state.views.turnUndo.value = null;
    state.views.editing.value = null;
  });
  if (state.conversation.openId.value !== ask.conversationId) return;
  const sending = send(k, { prompt: ask.edit.text, files: [] });
  // send adds the prompt before its first wait: it is the thread's last user message now.
  const sent = [...state.conversation.thread.value].reverse().find((m) => m.role === "user");
  const current = recordOf(state, ask.conversationId)?.rewind;
  if (current && sent?.id.startsWith("u-msg_"))
    setRewind(state, ask.conversationId, { ...current, at: sent.id.slice(2) });
  await sending;
}

async function rewind(
  k: TurnKit,
  conversationId: string,
  plan: RewindPlan,
  place: { session: string; workspace: string; connection: EngineConnection },
): Promise<void> {
  const { state } = k.wb;
  const engine = k.ports.engine;
  const backup = await engine.forkSession(place.connection, place.session, place.workspace);
  try {
    await engine.revertSession(place.connection, place.session, place.workspace, plan.revertAt);
  } catch (error) {
    void engine.deleteSession(place.connection, backup, place.workspace).catch(() => undefined);
    throw error;
  }
  for (const key of plan.fileKeys) await apply(k, place.workspace, key, "undo");
  const previous = recordOf(state, conversationId)?.rewind;
  // An earlier rewind's copy holds a branch no 恢复 reaches any more.
  if (previous)
    void engine.deleteSession(place.connection, previous.backup, place.workspace).catch(() => undefined);
  batch(() => {
    updateMessages(state, conversationId, (list) => {
      const index = list.findIndex((m) => m.id === "u-" + plan.revertAt);
      return index < 0 ? list : list.slice(0, index);
    });
    setRewind(state, conversationId, {
      backup,
      at: null,
      count: plan.count,
      turns: [...plan.fileKeys].reverse(),
    });
  });
}

/**
 * "恢复": the turns sent since the rewind give their files back, the rewound turns get theirs
 * again, and the conversation goes on in the copy that kept the rewound messages.
 */
export async function restoreRewind(k: TurnKit): Promise<void> {
  const { state } = k.wb;
  const id = state.conversation.openId.value;
  const connection = state.engine.connection.value;
  const rewind = id === null ? undefined : recordOf(state, id)?.rewind;
  const place = id === null ? null : sessionOf(k, id);
  if (id === null || !rewind || !place || !connection) return;
  if (turnView(state, state.conversation.openId.value).busy.value || state.views.turnRestoring.value) return;
  state.views.turnRestoring.value = "rewind";
  const trashed: string[] = [];
  try {
    for (const key of filesSince(state.conversation.thread.value, rewind.at))
      await apply(k, place.workspace, key, "undo");
    for (const key of rewind.turns) {
      const changes = await apply(k, place.workspace, key, "redo");
      trashed.push(...changes.files.filter((f) => f.changed_since).map((f) => f.path));
    }
    const engine = k.ports.engine;
    const messages = await engine.listMessages(connection, rewind.backup, place.workspace);
    batch(() => {
      linkSession(state, id, rewind.backup, place.workspace);
      state.conversation.engineSessions.value = {
        ...state.conversation.engineSessions.value,
        [id]: rewind.backup,
      };
      setRewind(state, id, undefined);
      updateMessages(state, id, () => threadFromEngine(messages, null));
    });
    // The edited branch is let go; the copy takes the conversation's place in the engine's list.
    void (async () => {
      const title = (
        (await engine.getSession(connection, place.session, place.workspace)) as { title?: unknown }
      )?.title;
      if (typeof title === "string")
        await engine.renameSession(connection, rewind.backup, place.workspace, title);
      await engine.deleteSession(connection, place.session, place.workspace);
    })().catch(() => undefined);
    if (trashed.length > 0) notice(k, id, trashedNotice(trashed));
  } catch (error) {
    notice(k, id, RESTORE_FAILED + errorText(error), true);
  } finally {
    state.views.turnRestoring.value = null;
  }
}
