// Messages written while a turn runs wait in the conversation's queue. These are its steps as
// plain values: what a turn's end does to the queue, and the user's edits of it.
import type { PromptFile } from "../../engine/prompt";

export interface QueuedMessage {
  id: string;
  text: string;
  /** The mentions' and images' parts, as they were when the message was queued. */
  files?: PromptFile[];
}

export interface MessageQueue {
  items: QueuedMessage[];
  /** Set by a failed or stopped turn and by a restart: nothing is sent until the user resumes. */
  paused: boolean;
}

/** The queues by conversation id. */
export type Queues = Record<string, MessageQueue>;

/** How a turn ended, or that the app started again with the queue as it was left. */
export type TurnEvent = "end" | "failure" | "stop" | "restart";

export interface QueueStep {
  queue: MessageQueue;
  /** The message to send now, taken off the queue. */
  send: QueuedMessage | null;
}

export const EMPTY_QUEUE: MessageQueue = { items: [], paused: false };

function takeFirst(queue: MessageQueue): QueueStep {
  const [first, ...rest] = queue.items;
  return first ? { queue: { items: rest, paused: false }, send: first } : { queue: EMPTY_QUEUE, send: null };
}

export function afterTurn(queue: MessageQueue, event: TurnEvent): QueueStep {
  if (queue.items.length === 0) return { queue: EMPTY_QUEUE, send: null };
  if (event === "end") return queue.paused ? { queue, send: null } : takeFirst(queue);
  // What went wrong may change what the user wants sent next, so a person decides.
  return { queue: { ...queue, paused: true }, send: null };
}

/** "继续发送": the queue runs again, starting with its first message. */
export function resumeQueue(queue: MessageQueue): QueueStep {
  return takeFirst(queue);
}

export function enqueue(queue: MessageQueue, message: QueuedMessage): MessageQueue {
  return { ...queue, items: [...queue.items, message] };
}

export function removeQueued(queue: MessageQueue, id: string): MessageQueue {
  const items = queue.items.filter((m) => m.id !== id);
  return items.length === 0 ? EMPTY_QUEUE : { ...queue, items };
}

/** An edit that leaves no text removes the message. */
export function editQueued(queue: MessageQueue, id: string, text: string): MessageQueue {
  if (text.trim() === "") return removeQueued(queue, id);
  return { ...queue, items: queue.items.map((m) => (m.id === id ? { ...m, text } : m)) };
}

/** Moves a message `delta` places (-1 up, 1 down); at either end it stays. */
export function moveQueued(queue: MessageQueue, id: string, delta: number): MessageQueue {
  const from = queue.items.findIndex((m) => m.id === id);
  const to = from + delta;
  if (from < 0 || to < 0 || to >= queue.items.length) return queue;
  const items = [...queue.items];
  const [moved] = items.splice(from, 1);
  items.splice(to, 0, moved);
  return { ...queue, items };
}

const FORMAT = 1;

function readFiles(value: unknown): PromptFile[] {
  return (Array.isArray(value) ? value : []).flatMap((f: unknown): PromptFile[] => {
    const r = f !== null && typeof f === "object" ? (f as Record<string, unknown>) : {};
    return typeof r.mime === "string" && typeof r.url === "string" && typeof r.filename === "string"
      ? [{ type: "file", mime: r.mime, url: r.url, filename: r.filename }]
      : [];
  });
}

/** The stored queues; anything unreadable reads as none. */
export function readQueues(text: string): Queues {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return {};
  }
  const record = value !== null && typeof value === "object" ? (value as Record<string, unknown>) : null;
  const stored = record?.format === FORMAT ? record.queues : null;
  if (stored === null || typeof stored !== "object") return {};
  const queues: Queues = {};
  for (const [conversation, raw] of Object.entries(stored as Record<string, unknown>)) {
    const q = raw !== null && typeof raw === "object" ? (raw as Record<string, unknown>) : {};
    const items = (Array.isArray(q.items) ? q.items : []).flatMap((m: unknown): QueuedMessage[] => {
      const r = m !== null && typeof m === "object" ? (m as Record<string, unknown>) : {};
      if (typeof r.id !== "string" || typeof r.text !== "string") return [];
      const files = readFiles(r.files);
      return [files.length ? { id: r.id, text: r.text, files } : { id: r.id, text: r.text }];
    });
    if (items.length) queues[conversation] = { items, paused: q.paused === true };
  }
  return queues;
}

export function writeQueues(queues: Queues): string {
  const kept = Object.fromEntries(Object.entries(queues).filter(([, q]) => q.items.length > 0));
  return Object.keys(kept).length === 0 ? "" : JSON.stringify({ format: FORMAT, queues: kept });
}
