// A thread rebuilt from the engine's stored messages, drawn as the live turn drew it: one reply
// per turn (the engine keeps one message per model step), tool counts, reasoning, failures.
import type { EngineMessage, EnginePart } from "../../engine/types";
import { NO_TEXT_REPLY, STOPPED_REPLY } from "../turns/labels";
import type { ShellResult, ThreadMessage } from "../types";

const ENGINE_ERROR = "内核返回错误";

type Info = NonNullable<EngineMessage["info"]>;

function texts(parts: EnginePart[], type: string): string[] {
  return parts
    .filter((p) => p.type === type && typeof p.text === "string" && p.synthetic !== true)
    .map((p) => p.text as string)
    .filter((t) => t !== "");
}

function errorOf(error: unknown): { text: string; aborted: boolean } | null {
  if (error === undefined || error === null) return null;
  if (typeof error === "string") return { text: error, aborted: false };
  if (typeof error !== "object") return { text: ENGINE_ERROR, aborted: false };
  const record = error as { name?: unknown; data?: { message?: unknown } };
  if (record.name === "MessageAbortedError") return { text: STOPPED_REPLY, aborted: true };
  const message = record.data?.message;
  return { text: typeof message === "string" && message ? message : ENGINE_ERROR, aborted: false };
}

const seconds = (info: Info) => Math.floor((info.time?.created ?? 0) / 1000);
const partsOf = (m: EngineMessage): EnginePart[] => (Array.isArray(m.parts) ? m.parts : []);

/** A command the user ran through the engine's shell: one bash tool part and nothing else. */
function shellOf(parts: EnginePart[]): ShellResult | null {
  if (parts.some((p) => p.type === "text" && typeof p.text === "string" && p.text !== "")) return null;
  const tools = parts.filter((p) => p.type === "tool");
  if (tools.length !== 1 || tools[0].tool !== "bash") return null;
  const state = (tools[0].state ?? {}) as {
    status?: unknown;
    input?: { command?: unknown };
    output?: unknown;
    error?: unknown;
    metadata?: { exit?: unknown; output?: unknown };
  };
  const command = typeof state.input?.command === "string" ? state.input.command : "";
  const output =
    typeof state.output === "string"
      ? state.output
      : typeof state.metadata?.output === "string"
        ? state.metadata.output
        : "";
  const failed = state.status === "error";
  const exit = typeof state.metadata?.exit === "number" ? state.metadata.exit : failed ? 1 : 0;
  return {
    command,
    code: exit,
    stdout: output,
    stderr: failed && typeof state.error === "string" ? state.error : "",
  };
}

interface Reply {
  first: Info;
  text: string[];
  reasoning: string[];
  tools: number;
  tokens: number;
  error: { text: string; aborted: boolean } | null;
  model: string;
}

function finishReply(reply: Reply): ThreadMessage {
  const text = reply.text.join("\n\n");
  const message: ThreadMessage = {
    id: "a-" + (reply.first.id ?? ""),
    role: "assistant",
    text:
      reply.error && !reply.error.aborted ? reply.error.text : text || (reply.error?.text ?? NO_TEXT_REPLY),
    created_at: seconds(reply.first),
    reasoning: reply.reasoning.join(""),
    tools: reply.tools,
    tokens: reply.tokens,
  };
  if (reply.model) message.model = "OpenCode · " + reply.model;
  if (reply.error && !reply.error.aborted) message.error = true;
  return message;
}

/**
 * The engine's messages of one session, oldest first, as thread messages. `revertedFrom` is the
 * session's revert point: that user message and every later one belong to undone turns.
 */
export function threadFromEngine(
  messages: readonly EngineMessage[],
  revertedFrom: string | null = null,
): ThreadMessage[] {
  const thread: ThreadMessage[] = [];
  let reply: Reply | null = null;
  let shellTurn = false;
  const flush = () => {
    if (reply) thread.push(finishReply(reply));
    reply = null;
  };
  for (const message of messages) {
    const info = message.info;
    if (!info || typeof info.id !== "string") continue;
    const parts = partsOf(message);
    if (info.role === "user") {
      flush();
      const text = texts(parts, "text").join("\n");
      // The engine's shell runs are announced by a user message of synthetic text only.
      shellTurn = text === "" && parts.some((p) => p.type === "text");
      if (text) thread.push({ id: "u-" + info.id, role: "user", text, created_at: seconds(info) });
      continue;
    }
    if (info.role !== "assistant") continue;
    const shell = shellTurn ? shellOf(parts) : null;
    if (shell) {
      flush();
      thread.push({
        id: "sh-" + info.id,
        role: "assistant",
        text: shell.stdout || shell.stderr || "（无输出）",
        created_at: seconds(info),
        tools: 1,
        shell,
      });
      continue;
    }
    const current: Reply = reply ?? {
      first: info,
      text: [],
      reasoning: [],
      tools: 0,
      tokens: 0,
      error: null,
      model: "",
    };
    reply = current;
    current.text.push(...texts(parts, "text"));
    current.reasoning.push(...texts(parts, "reasoning"));
    current.tools += parts.filter((p) => p.type === "tool").length;
    const tokens = info.tokens;
    if (tokens) current.tokens = (tokens.input ?? 0) + (tokens.output ?? 0);
    current.error = errorOf(info.error);
    if (typeof info.modelID === "string") current.model = info.modelID;
  }
  flush();
  const undoneFrom = revertedFrom === null ? -1 : thread.findIndex((m) => m.id === "u-" + revertedFrom);
  return undoneFrom < 0 ? thread : thread.map((m, i) => (i >= undoneFrom ? { ...m, undone: true } : m));
}

/** The searchable text of each message of a thread rebuilt from the engine, keyed by its id. */
export function searchableTexts(thread: readonly ThreadMessage[]): { id: string; text: string }[] {
  return thread.map((m) => ({
    id: m.id,
    text: m.shell ? m.shell.command + "\n" + m.text : m.text,
  }));
}
