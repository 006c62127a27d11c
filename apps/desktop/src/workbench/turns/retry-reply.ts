// "重试" on the last reply, failed or not: the engine forgets the turn (its revert), the turn's
// files go back, and its prompt is sent again; the replaced reply stays reachable as an earlier
// version of the new one ("1/2").
import { errorText } from "../text/error-text";
import { turnView } from "../turn-state";
import { asVersion, keepVersions } from "../history/reply-versions";
import { effect } from "../signals";
import { openModelPicker } from "../picker/steps";
import type { ThreadMessage, TurnRequest } from "../types";
import { retryTurn } from "./retry";
import type { TurnKit } from "./runtime";
import { send } from "./send";
import { patchMessage } from "./thread-ops";
import { apply, sessionOf } from "./turn-undo";

const RETRY_FAILED = "无法重试：";

/** The prompt a reply answered, and where it sits, when the reply is the thread's last. */
export function retryTarget(
  thread: readonly ThreadMessage[],
  replyId: string,
): { prompt: ThreadMessage; index: number; request: TurnRequest } | null {
  const reply = thread.at(-1);
  if (!reply || reply.id !== replyId || reply.role !== "assistant" || reply.streaming || reply.commandRun)
    return null;
  const index = lastUser(thread);
  if (index < 0) return null;
  const prompt = thread[index];
  return { prompt, index, request: reply.retry ?? { prompt: prompt.text, files: [] } };
}

function lastUser(thread: readonly ThreadMessage[]): number {
  for (let i = thread.length - 1; i >= 0; i--) if (thread[i].role === "user") return i;
  return -1;
}

export async function retryReply(k: TurnKit, replyId: string): Promise<void> {
  const { state } = k.wb;
  const id = state.conversation.openId.value;
  const thread = state.conversation.thread.value;
  const target = retryTarget(thread, replyId);
  const place = id === null ? null : sessionOf(k, id);
  const connection = state.engine.connection.value;
  if (id === null || turnView(state, id).busy.value) return;
  // A failure notice (no reply came) is sent again as it was.
  if (!target) return void retryTurn(k, replyId);
  const reply = thread[thread.length - 1];
  const key = target.prompt.id.startsWith("u-msg_") ? target.prompt.id.slice(2) : null;
  // Off the engine there is nothing to take back: a failed turn is sent again as it was.
  if (!place || !connection || key === null) return void retryTurn(k, replyId);
  try {
    await k.ports.engine.revertSession(connection, place.session, place.workspace, key);
    if ((target.prompt.changedFiles ?? 0) > 0 && !target.prompt.undone)
      await apply(k, place.workspace, key, "undo");
  } catch (error) {
    // A failure before the engine took the prompt leaves nothing of it there to take back.
    if (!reply.error) {
      state.views.errorBar.value = RETRY_FAILED + errorText(error);
      return;
    }
  }
  const versions = [...(target.prompt.replies ?? []), asVersion(reply)];
  state.conversation.thread.value = thread.slice(0, target.index);
  const sending = send(k, target.request);
  // send adds the prompt before its first wait: it is the thread's last user message now.
  const now = state.conversation.thread.value;
  const sent = now[lastUser(now)];
  if (sent && sent.id !== target.prompt.id) {
    patchMessage(state, null, sent.id, { replies: versions });
    if (sent.id.startsWith("u-msg_"))
      keepVersions(k.wb.deps.settings, place.session, sent.id.slice(2), versions);
  }
  await sending;
}

/** "换个模型": the picker opens, and the retry runs once another model is chosen. */
export function retryWithPickedModel(k: TurnKit, replyId: string): void {
  const { state } = k.wb;
  const id = state.conversation.openId.value;
  if (id === null || !retryTarget(state.conversation.thread.value, replyId)) return;
  // The picker opens first: a waiting retry with the picker closed is one to drop.
  openModelPicker(k.wb);
  state.views.retryPick.value = {
    conversationId: id,
    messageId: replyId,
    model: state.engine.engineModel.value,
  };
}

/** Runs the waiting retry when the picker closes on another model; a closed picker alone drops it. */
export function installRetryPick(k: TurnKit): () => void {
  const { state } = k.wb;
  return effect(() => {
    const pick = state.views.retryPick.value;
    if (!pick || state.views.modelPicker.value) return;
    state.views.retryPick.value = null;
    if (
      state.engine.engineModel.peek() === pick.model ||
      state.conversation.openId.peek() !== pick.conversationId
    )
      return;
    void retryReply(k, pick.messageId);
  });
}

/** Shows the reply's `index`-th earlier version, or the live one for an index past them. */
export function showVersion(k: TurnKit, turnKey: string, index: number): void {
  const next = { ...k.wb.state.views.replyVersion.value };
  if (index < 0) return;
  next[turnKey] = index;
  k.wb.state.views.replyVersion.value = next;
}
