// The composer's send while a turn runs: the message waits in the conversation's queue, or joins
// the running turn ("立即发送"). Each ended turn sends the next waiting message.
import type { Workbench } from "../context";
import {
  afterTurn,
  editQueued,
  EMPTY_QUEUE,
  enqueue,
  moveQueued,
  readQueues,
  removeQueued,
  resumeQueue,
  writeQueues,
  type MessageQueue,
  type QueuedMessage,
  type Queues,
  type TurnEvent,
} from "../composer/queue";
import { finderOf } from "../finder/open";
import { mentionParts } from "../finder/mentions";
import { composerImageBlock } from "../composer/image-steps";
import { imageParts } from "../composer/images";
import type { TurnRequest } from "../types";
import { effect } from "../signals";
import type { BusyEnter } from "../state";
import { randomId } from "../text/text";
import { turnView } from "../turn-state";
import type { TurnKit } from "./runtime";
import { send } from "./send";
import { steerRunningTurn, stopForMessage } from "./steer";

export const QUEUE_KEY = "corvane.queue";
export const BUSY_ENTER_KEY = "corvane.busyEnter";
export const BUSY_ENTER_HEADING = "回复进行中时按 Enter";
export const BUSY_ENTER_LABELS: Record<BusyEnter, string> = { queue: "排队", steer: "立即发送" };

export function queueOf(wb: Workbench, conversationId: string | null): MessageQueue {
  return (conversationId && wb.state.conversation.queues.value[conversationId]) || EMPTY_QUEUE;
}

function setQueue(wb: Workbench, conversationId: string, queue: MessageQueue): void {
  const next: Queues = { ...wb.state.conversation.queues.value, [conversationId]: queue };
  if (queue.items.length === 0) delete next[conversationId];
  wb.state.conversation.queues.value = next;
}

function changeOpenQueue(wb: Workbench, change: (queue: MessageQueue) => MessageQueue): void {
  const id = wb.state.conversation.openId.value;
  if (id) setQueue(wb, id, change(queueOf(wb, id)));
}

/**
 * Runs a turn in `conversationId` (the open conversation by default) and hands its end to that
 * conversation's queue, which sends on whether its tab is open or not.
 */
export async function runTurn(
  k: TurnKit,
  text?: string | TurnRequest,
  conversationId: string | null = k.wb.state.conversation.openId.value,
): Promise<void> {
  const outcome = await send(k, text, conversationId);
  // A first message without a tab made one: its queue is that tab's.
  const id = conversationId ?? (outcome === "none" ? null : k.wb.state.conversation.openId.value);
  if (outcome !== "none" && id) afterTurnIn(k, id, outcome);
}

function afterTurnIn(k: TurnKit, conversationId: string, event: TurnEvent): void {
  // A closed conversation's queue went with it.
  if (!k.wb.state.conversation.conversations.value.some((c) => c.id === conversationId)) return;
  const step = afterTurn(queueOf(k.wb, conversationId), event);
  setQueue(k.wb, conversationId, step.queue);
  if (step.send) void runTurn(k, requestOf(step.send), conversationId);
}

const requestOf = (m: QueuedMessage): TurnRequest => ({ prompt: m.text, files: m.files ?? [] });

/** Enter and the send button: a turn when none runs, else what the setting picks. */
export function submitComposer(k: TurnKit, choice?: BusyEnter): void {
  const c = k.wb.state.conversation;
  if (!turnView(k.wb.state, c.openId.value).busy.value || c.composerMode.value === "command")
    return void runTurn(k);
  const text = c.composerText.value.trim();
  if (!text || !c.openId.value) return;
  const blocked = composerImageBlock(k.wb);
  if (blocked) {
    c.composerNotice.value = blocked;
    return;
  }
  const finder = finderOf(k.wb);
  const files = [
    ...mentionParts(k.wb.derived.activeWorkspace.value, text, finder.mentions.value),
    ...imageParts(c.composerImages.value),
  ];
  c.composerText.value = "";
  c.composerImages.value = [];
  c.composerNotice.value = null;
  finder.clear();
  const message: QueuedMessage = files.length
    ? { id: randomId("q-", 8), text, files }
    : { id: randomId("q-", 8), text };
  if ((choice ?? c.busyEnter.value) === "queue") changeOpenQueue(k.wb, (q) => enqueue(q, message));
  else void sendNow(k, message);
}

/** Puts a message at the end of the open conversation's queue. */
export function queueMessage(wb: Workbench, text: string): void {
  changeOpenQueue(wb, (q) => enqueue(q, { id: randomId("q-", 8), text }));
}

/** "立即发送": into the running turn where the engine takes it, else after stopping the turn. */
export async function sendNow(
  k: TurnKit,
  message: QueuedMessage,
  conversationId: string | null = k.wb.state.conversation.openId.value,
): Promise<void> {
  if (steerRunningTurn(k, message.text, message.files, conversationId)) return;
  if (turnView(k.wb.state, conversationId).busy.value) await stopForMessage(k, conversationId);
  await runTurn(k, requestOf(message), conversationId);
}

export function sendQueuedNow(k: TurnKit, id: string): void {
  const item = queueOf(k.wb, k.wb.state.conversation.openId.value).items.find((m) => m.id === id);
  if (!item) return;
  changeOpenQueue(k.wb, (q) => removeQueued(q, id));
  void sendNow(k, item);
}

/** "继续发送". */
export function resumeOpenQueue(k: TurnKit): void {
  const { state } = k.wb;
  const id = state.conversation.openId.value;
  if (!id || turnView(state, id).busy.value) return;
  const step = resumeQueue(queueOf(k.wb, id));
  setQueue(k.wb, id, step.queue);
  if (step.send) void runTurn(k, requestOf(step.send), id);
}

export const removeFromQueue = (wb: Workbench, id: string) => changeOpenQueue(wb, (q) => removeQueued(q, id));
export const editInQueue = (wb: Workbench, id: string, text: string) =>
  changeOpenQueue(wb, (q) => editQueued(q, id, text));
export const moveInQueue = (wb: Workbench, id: string, delta: number) =>
  changeOpenQueue(wb, (q) => moveQueued(q, id, delta));

export function setBusyEnter(wb: Workbench, choice: BusyEnter): void {
  wb.state.conversation.busyEnter.value = choice;
  wb.deps.settings.write(BUSY_ENTER_KEY, choice === "queue" ? "" : choice);
}

/** Reads the queues left by the last run (paused: a person sends them on) and keeps them saved. */
export function installQueue(wb: Workbench): () => void {
  const { state, deps } = wb;
  state.conversation.busyEnter.value = deps.settings.read(BUSY_ENTER_KEY) === "steer" ? "steer" : "queue";
  const stored = readQueues(deps.settings.read(QUEUE_KEY));
  state.conversation.queues.value = Object.fromEntries(
    Object.entries(stored).map(([id, q]) => [id, afterTurn(q, "restart").queue]),
  );
  let saved = writeQueues(state.conversation.queues.value);
  return effect(() => {
    const text = writeQueues(state.conversation.queues.value);
    if (text === saved) return;
    saved = text;
    deps.settings.write(QUEUE_KEY, text);
  });
}
