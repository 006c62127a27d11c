// The one reader of the engine's messages and parts: each raw record is checked here, once, and
// everyone else (stream, prompt reply, history, inspector) sees the typed union.

/** Tokens of a message or a step, as the engine counts them. */
export interface TokenCounts {
  input?: number;
  output?: number;
  reasoning?: number;
  cache?: { read?: number; write?: number };
}

/** Shown when the engine reports an error without a message of its own. */
export const ENGINE_ERROR = "内核返回错误";

export type ToolStatus = "pending" | "running" | "completed" | "error";

export interface StepTokens {
  input: number;
  output: number;
  reasoning: number;
  cacheRead: number;
  cacheWrite: number;
}

interface PartBase {
  /** The part's id ("prt…"); "" when the engine gave none. */
  id: string;
  messageId: string;
}

export interface TextItem extends PartBase {
  kind: "text";
  text: string;
  /** Text the engine wrote itself (announcements of the commands it ran for the user, reminders), not the model. */
  synthetic: boolean;
}

export interface ReasoningItem extends PartBase {
  kind: "reasoning";
  text: string;
}

export interface ToolItem extends PartBase {
  kind: "tool";
  callId: string;
  tool: string;
  status: ToolStatus;
  input: Record<string, unknown>;
  /** The tool's answer once completed; "" before. */
  output: string;
  /** The failure's text when the status is "error". */
  error: string;
  title: string;
  metadata: Record<string, unknown>;
  /** The workspace path the model gave, when the app's engine plugin found it a link whose real
   * target lies outside. */
  linkPath?: string;
  /** Milliseconds since the epoch; absent while the engine has not set them. */
  start?: number;
  end?: number;
}

export interface StepStartItem extends PartBase {
  kind: "step-start";
}

export interface StepFinishItem extends PartBase {
  kind: "step-finish";
  reason: string;
  tokens: StepTokens;
  /** US dollars. */
  cost: number;
}

export interface FileItem extends PartBase {
  kind: "file";
  mime: string;
  filename: string;
  url: string;
}

export interface PatchItem extends PartBase {
  kind: "patch";
  hash: string;
  files: string[];
}

/** A subagent the turn hands work to (`subtask`), or an agent the user named (`agent`). */
export interface AgentItem extends PartBase {
  kind: "subtask" | "agent";
  agent: string;
  description: string;
  prompt: string;
}

export type MessagePart =
  TextItem | ReasoningItem | ToolItem | StepStartItem | StepFinishItem | FileItem | PatchItem | AgentItem;

export interface MessageError {
  text: string;
  /** The user stopped the turn: not a failure to show as one. */
  aborted: boolean;
  /** The provider's HTTP status for a failed model call. */
  status?: number;
}

export interface ReadMessage {
  id: string;
  role: "user" | "assistant";
  /** Milliseconds since the epoch; 0 when unknown. */
  created: number;
  modelId: string;
  tokens: StepTokens;
  cost: number;
  error: MessageError | null;
  parts: MessagePart[];
}

type Fields = Record<string, unknown>;

const record = (value: unknown): Fields | undefined =>
  value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Fields) : undefined;
const str = (value: unknown): string => (typeof value === "string" ? value : "");
const num = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) ? value : 0);
const optionalNum = (value: unknown): number | undefined =>
  typeof value === "number" && Number.isFinite(value) ? value : undefined;

export function readTokens(value: TokenCounts | unknown): StepTokens {
  const t = record(value);
  const cache = record(t?.cache);
  return {
    input: num(t?.input),
    output: num(t?.output),
    reasoning: num(t?.reasoning),
    cacheRead: num(cache?.read),
    cacheWrite: num(cache?.write),
  };
}

const NAMES_SAYING_NOTHING = new Set(["MessageAbortedError", "UnknownError"]);

/** Text of an engine error: a string as it is; an object's data.message, message or name. */
export function readError(error: unknown): MessageError | null {
  if (error === undefined || error === null) return null;
  if (typeof error === "string") return { text: error || ENGINE_ERROR, aborted: false };
  const object = record(error);
  if (!object) return { text: ENGINE_ERROR, aborted: false };
  const aborted = object.name === "MessageAbortedError";
  // An error's name is a last resort, and only a name that tells the user something.
  const name = str(object.name);
  const text =
    str(record(object.data)?.message) || str(object.message) || (NAMES_SAYING_NOTHING.has(name) ? "" : name);
  const status = optionalNum(record(object.data)?.statusCode);
  return { text: text || ENGINE_ERROR, aborted, ...(status !== undefined ? { status } : {}) };
}

const TOOL_STATUSES: readonly string[] = ["pending", "running", "completed", "error"];

function readTool(base: PartBase, part: Fields): ToolItem {
  const state = record(part.state) ?? {};
  // A tool part without a known state has been called at least.
  const status = (TOOL_STATUSES.includes(str(state.status)) ? state.status : "running") as ToolStatus;
  const time = record(state.time);
  const item: ToolItem = {
    ...base,
    kind: "tool",
    callId: str(part.callID),
    tool: str(part.tool),
    status,
    input: record(state.input) ?? {},
    output: str(state.output),
    error: str(state.error),
    title: str(state.title),
    metadata: record(state.metadata) ?? {},
  };
  const linkPath = str(item.input.linkPath);
  if (linkPath) item.linkPath = linkPath;
  const start = optionalNum(time?.start);
  const end = optionalNum(time?.end);
  if (start !== undefined) item.start = start;
  if (end !== undefined) item.end = end;
  return item;
}

/** One part as the union; null for a record that is no part or a kind the app does not show. */
export function readPart(raw: unknown): MessagePart | null {
  const part = record(raw);
  if (!part) return null;
  const base: PartBase = { id: str(part.id), messageId: str(part.messageID) };
  switch (part.type) {
    // Text and reasoning without their text are snapshots still waiting for their deltas.
    case "text":
      return typeof part.text === "string"
        ? { ...base, kind: "text", text: part.text, synthetic: part.synthetic === true }
        : null;
    case "reasoning":
      return typeof part.text === "string" ? { ...base, kind: "reasoning", text: part.text } : null;
    case "tool":
      return typeof part.tool === "string" ? readTool(base, part) : null;
    case "step-start":
      return { ...base, kind: "step-start" };
    case "step-finish":
      return {
        ...base,
        kind: "step-finish",
        reason: str(part.reason),
        tokens: readTokens(part.tokens),
        cost: num(part.cost),
      };
    case "file":
      return {
        ...base,
        kind: "file",
        mime: str(part.mime),
        filename: str(part.filename),
        url: str(part.url),
      };
    case "patch":
      return {
        ...base,
        kind: "patch",
        hash: str(part.hash),
        files: Array.isArray(part.files) ? part.files.filter((f): f is string => typeof f === "string") : [],
      };
    case "subtask":
      return {
        ...base,
        kind: "subtask",
        agent: str(part.agent),
        description: str(part.description),
        prompt: str(part.prompt),
      };
    case "agent":
      return { ...base, kind: "agent", agent: str(part.name), description: "", prompt: "" };
    default:
      return null;
  }
}

/** One message (`{ info, parts }`) as read; null when it has no id or is neither user nor assistant. */
export function readMessage(raw: unknown): ReadMessage | null {
  const message = record(raw);
  const info = record(message?.info);
  const id = str(info?.id);
  const role = info?.role;
  if (!id || (role !== "user" && role !== "assistant")) return null;
  const parts = Array.isArray(message?.parts) ? message.parts : [];
  return {
    id,
    role,
    created: num(record(info?.time)?.created),
    modelId: str(info?.modelID),
    tokens: readTokens(info?.tokens),
    cost: num(info?.cost),
    error: readError(info?.error),
    parts: parts.map(readPart).filter((p): p is MessagePart => p !== null),
  };
}

/** The messages of a list that read, in order. */
export function readMessages(raw: unknown): ReadMessage[] {
  return Array.isArray(raw) ? raw.map(readMessage).filter((m): m is ReadMessage => m !== null) : [];
}

/**
 * The tool calls of a turn, counted by part id: the engine updates one part from pending to
 * running to completed, and each update must not count again.
 */
export class ToolTally {
  private readonly ids = new Set<string>();
  private unnamed = 0;

  /** Adds the tool parts among `parts`; true when one was new. */
  add(parts: Iterable<MessagePart>): boolean {
    const before = this.count;
    for (const part of parts) {
      if (part.kind !== "tool") continue;
      const key = part.id || part.callId;
      // A part without any id cannot be an update of another one.
      if (key) this.ids.add(key);
      else this.unnamed++;
    }
    return this.count > before;
  }

  get count(): number {
    return this.ids.size + this.unnamed;
  }
}

/** Distinct tool calls among parts. */
export function countTools(parts: Iterable<MessagePart>): number {
  const tally = new ToolTally();
  tally.add(parts);
  return tally.count;
}
