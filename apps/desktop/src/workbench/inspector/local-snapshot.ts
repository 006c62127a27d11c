// The snapshot of a conversation the engine does not know (no engine, no workspace or no engine
// turn yet), made from the conversation's own messages.
import { parseContextLimit } from "../../gateway/context-limit";
import { NEW_CONVERSATION_TITLE } from "../turns/thread-ops";
import type { Conversation, ModelEntry, ThreadMessage } from "../types";
import { compactLimit } from "./figures";
import { type ExportMessage, type InspectorSnapshot, NO_TOKENS, statRows } from "./snapshot";

export interface LocalSnapshotInput {
  conversationId: string | null;
  record: Conversation | undefined;
  /** The open thread: it is newer than the open conversation's record, which is written on switching. */
  thread: ThreadMessage[];
  engineRunning: boolean;
  models: ModelEntry[];
  engineModel: string;
  chatModel: ModelEntry | null;
}

function asEngineMessage(m: ThreadMessage): ExportMessage {
  const created = m.created_at * 1000;
  // JSON leaves out the fields that are undefined.
  return {
    info: { id: m.id, role: m.role, time: { created }, model: m.model, tokens: m.tokens, cost: m.cost_usd },
    parts: [{ id: m.id + "-text", type: "text", text: m.text }],
  };
}

/** The catalogue's context as text; a bare number is shown compactly and counted as tokens. */
function contextOf(entry: ModelEntry | undefined): { text: string; tokens: number } {
  const context: unknown = entry?.context;
  if (typeof context === "number") return { text: compactLimit(context), tokens: parseContextLimit(context) };
  if (typeof context === "string" && context.trim())
    return { text: context, tokens: parseContextLimit(context) };
  return { text: "", tokens: 0 };
}

export function localSnapshot(input: LocalSnapshotInput): InspectorSnapshot {
  const { record, thread } = input;
  const engineEntry = input.models.find((m) => m.id === input.engineModel);
  const model = input.engineRunning ? engineEntry?.name : input.chatModel?.name;
  const context = contextOf(engineEntry);
  const messages = thread.map((m) => ({ entry: m, json: asEngineMessage(m) }));
  const byRole = (role: string) => thread.filter((m) => m.role === role).length;
  const millis = (m: ThreadMessage | undefined) => (m ? m.created_at * 1000 : 0);

  const title = record?.title || NEW_CONVERSATION_TITLE;
  const stats = statRows({
    title,
    messages: thread.length,
    provider: "Vantorix",
    model: model || input.engineModel,
    contextLimit: context.text,
    contextTokens: context.tokens,
    total: thread.reduce((sum, m) => sum + (m.tokens ?? 0), 0),
    tokens: NO_TOKENS,
    users: byRole("user"),
    assistants: byRole("assistant"),
    cost: 0,
    created: millis(thread[0]),
    last: millis(thread[thread.length - 1]),
  });

  return {
    conversationId: input.conversationId,
    title,
    stats,
    systemPrompt: "",
    messages: messages.map(({ entry, json }) => ({
      id: entry.id,
      type: entry.role,
      time: entry.created_at * 1000,
      json: JSON.stringify(json, null, 2),
    })),
    exportTitle: record?.title || "corvane-session",
    exportPayload: {
      session: record
        ? { ...record, messages: thread }
        : { id: input.conversationId, title: NEW_CONVERSATION_TITLE },
      // The raw entries' JSON read back: the fields left out stay out.
      messages: messages.map(({ json }) => JSON.parse(JSON.stringify(json)) as ExportMessage),
    },
  };
}
