// What the inspector shows of one conversation, loaded on demand: figures, the engine's system
// prompt, the raw messages and what an export writes.
import { chipCost } from "../usage/usage-meter";
import { EMPTY, groupDigits, stampText, usageRate } from "./figures";

export interface StatRow {
  label: string;
  value: string;
}

export interface RawEntry {
  id: string;
  type: string;
  /** Milliseconds since the epoch; 0 when unknown. */
  time: number;
  /** The message as JSON, indented by two spaces. */
  json: string;
}

/** A message as exported: the engine's shape, which the local snapshot imitates. */
export interface ExportMessage {
  info?: { role?: unknown; [field: string]: unknown };
  parts?: unknown[];
  [field: string]: unknown;
}

export interface InspectorSnapshot {
  /** The conversation it was loaded for. */
  conversationId: string | null;
  /** The conversation's title as shown. */
  title: string;
  stats: StatRow[];
  systemPrompt: string;
  messages: RawEntry[];
  /** The title the export's file name is made from. */
  exportTitle: string;
  exportPayload: { messages: ExportMessage[]; [field: string]: unknown };
}

export interface InspectorState {
  snapshot: InspectorSnapshot | null;
  loading: boolean;
  /** "" for none. */
  status: string;
  exporting: boolean;
  /** The file the last export wrote, offered to show in the file manager; "" for none. */
  exportedPath: string;
}

export const EMPTY_INSPECTOR: InspectorState = {
  snapshot: null,
  loading: false,
  status: "",
  exporting: false,
  exportedPath: "",
};

export interface Tokens {
  input: number;
  output: number;
  reasoning: number;
  cacheRead: number;
  cacheWrite: number;
}

export const NO_TOKENS: Tokens = { input: 0, output: 0, reasoning: 0, cacheRead: 0, cacheWrite: 0 };

export interface Figures {
  title: string;
  messages: number;
  provider: string;
  model: string;
  /** As shown; "" when unknown. */
  contextLimit: string;
  /** The same limit in tokens for the usage rate; 0 when unknown. */
  contextTokens: number;
  total: number;
  tokens: Tokens;
  users: number;
  assistants: number;
  /** US dollars. */
  cost: number;
  /** Milliseconds since the epoch; 0 when unknown. */
  created: number;
  last: number;
}

export function statRows(f: Figures): StatRow[] {
  const orEmpty = (text: string) => text || EMPTY;
  const rows: [string, string][] = [
    ["会话", orEmpty(f.title)],
    ["消息数", groupDigits(f.messages)],
    ["提供商", orEmpty(f.provider)],
    ["模型", orEmpty(f.model)],
    ["上下文限制", orEmpty(f.contextLimit)],
    ["词元总数", groupDigits(f.total)],
    ["使用率", usageRate(f.total, f.contextTokens)],
    ["输入词元", groupDigits(f.tokens.input)],
    ["输出词元", groupDigits(f.tokens.output)],
    ["推理词元", groupDigits(f.tokens.reasoning)],
    ["缓存词元（读/写）", groupDigits(f.tokens.cacheRead) + " / " + groupDigits(f.tokens.cacheWrite)],
    ["用户消息", groupDigits(f.users)],
    ["助手消息", groupDigits(f.assistants)],
    ["总成本", chipCost(f.cost)],
    ["创建时间", stampText(f.created)],
    ["最后活动", stampText(f.last)],
  ];
  return rows.map(([label, value]) => ({ label, value }));
}
