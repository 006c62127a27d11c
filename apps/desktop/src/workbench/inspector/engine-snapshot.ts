// The snapshot of a conversation that has an engine session, from the engine's four reads.
import { parseContextLimit } from "../../gateway/context-limit";
import { numberOr0 } from "../../gateway/decimal";
import { readMessage, readMessages, readTokens, type ReadMessage } from "../../engine/message-reader";
import type { EngineMessage, EngineProvider, EngineSession } from "../../engine/types";
import { NEW_CONVERSATION_TITLE } from "../turns/thread-ops";
import type { ModelEntry } from "../types";
import { engineSessionCost } from "../usage/session-cost";
import { compactLimit } from "./figures";
import { type InspectorSnapshot, NO_TOKENS, statRows, type Tokens } from "./snapshot";

export interface EngineReads {
  session: EngineSession | null;
  messages: EngineMessage[];
  systemPrompt: string;
  providers: EngineProvider[];
}

export interface EngineSnapshotInput extends EngineReads {
  conversationId: string | null;
  /** The conversation record's title, when there is a record. It comes first: every engine session
   * is created under the same title ("Corvane"), so the session's own title tells nothing. */
  recordTitle?: string;
  engineModel: string;
  /** The service's model catalogue: names and context windows the engine's configuration lacks. */
  models: ModelEntry[];
}

const text = (value: unknown) => (typeof value === "string" ? value : "");

const sumOf = (t: Tokens) => t.input + t.output + t.reasoning + t.cacheRead + t.cacheWrite;

function addTokens(a: Tokens, b: Tokens): Tokens {
  return {
    input: a.input + b.input,
    output: a.output + b.output,
    reasoning: a.reasoning + b.reasoning,
    cacheRead: a.cacheRead + b.cacheRead,
    cacheWrite: a.cacheWrite + b.cacheWrite,
  };
}

/** The session's own counts, else (when they are all 0) the sum over its messages. */
function sessionTokens(session: EngineSession | null, messages: ReadMessage[]): Tokens {
  const own = readTokens(session?.tokens);
  if (sumOf(own) > 0) return own;
  return messages.reduce((sum, m) => addTokens(sum, m.tokens), NO_TOKENS);
}

export function engineSnapshot(input: EngineSnapshotInput): InspectorSnapshot {
  const { session, messages, providers } = input;
  const read = readMessages(messages);
  const tokens = sessionTokens(session, read);
  const providerId = text(session?.model?.providerID) || "vantorix";
  const provider = providers.find((p) => p.id === providerId);
  const modelId = text(session?.model?.id) || input.engineModel;
  const catalogued = input.models.find((m) => m.id === modelId);
  // The configured providers often know a model only by its id and without a limit.
  const modelName =
    providers.map((p) => text(p.models?.[modelId]?.name)).find((name) => name && name !== modelId) ||
    catalogued?.name ||
    modelId;
  const limit =
    providers.map((p) => numberOr0(p.models?.[modelId]?.limit?.context)).find((n) => n > 0) ??
    parseContextLimit(catalogued?.context);
  const created = (m: EngineMessage | undefined) => readMessage(m)?.created ?? 0;
  const byRole = (role: string) => read.filter((m) => m.role === role).length;

  const title = input.recordTitle || text(session?.title) || NEW_CONVERSATION_TITLE;
  const stats = statRows({
    title,
    messages: messages.length,
    provider: text(provider?.name) || providerId,
    model: modelName,
    contextLimit: limit > 0 ? compactLimit(limit) : "",
    contextTokens: limit,
    total: sumOf(tokens),
    tokens,
    users: byRole("user"),
    assistants: byRole("assistant"),
    cost: engineSessionCost(numberOr0(session?.cost), read, input.models),
    created: numberOr0(session?.time?.created),
    last:
      created(messages[messages.length - 1]) ||
      numberOr0(session?.time?.updated) ||
      numberOr0(session?.time?.created),
  });

  return {
    conversationId: input.conversationId,
    title,
    stats,
    systemPrompt: input.systemPrompt,
    messages: messages.map((m, index) => ({
      id: text(m.info?.id) || "message-" + index,
      type: text(m.info?.role) || "message",
      time: created(m),
      json: JSON.stringify(m, null, 2),
    })),
    exportTitle: input.recordTitle || text(session?.title) || "session",
    exportPayload: { info: session ?? null, messages },
  };
}
