// The search palette's rows: conversations, models, then the workspace action.
import { actionById, type UserAction } from "./actions";
import { markPieces, searchSessions, type Piece } from "../history/search";
import type { HistoryEntry, SearchTexts } from "../state";
import { relativeTime } from "../text/text";
import type { Conversation, ModelEntry } from "../types";

export type PaletteRow =
  | { kind: "conversation"; id: string; label: string; hint: string }
  | { kind: "model"; id: string; label: string; hint: string }
  | { kind: "action"; id: string; label: string; hint: string; action: UserAction }
  | SessionRow;

/** An engine session of the history; `id` is the session id. */
export interface SessionRow {
  kind: "session";
  id: string;
  label: string;
  hint: string;
  /** The title with the words searched for as their own pieces. */
  labelPieces: Piece[];
  /** A message hit: the message to open at and an excerpt around the words. */
  messageId?: string;
  excerpt?: Piece[];
}

export interface PaletteGroup {
  heading: "会话" | "最近会话" | "模型" | "操作";
  rows: PaletteRow[];
}

export interface PaletteHistory {
  entries: HistoryEntry[];
  texts: Record<string, SearchTexts>;
  /** Sessions open as tabs: their title hits are already among the conversations. */
  openSessions: ReadonlySet<string>;
  /** Conversation id → its engine session, for the conversations open as tabs. */
  sessionOf: Readonly<Record<string, string>>;
}

export const UNTITLED_SESSION = "新的对话";
/** The open thread's message actions, listed when the query names them. */
const MESSAGE_ACTIONS = ["edit-last-message", "retry-reply", "fork-conversation", "copy-last-reply"];
export const NO_MATCHING_CONVERSATION = "没有匹配的会话";

/** History rows: the newest sessions without a query, else title and message hits. */
export function historyRows(
  rawQuery: string,
  history: PaletteHistory,
  nowSeconds: number,
  limit = 8,
): SessionRow[] {
  const query = rawQuery.trim();
  const row = (e: HistoryEntry): SessionRow => ({
    kind: "session",
    id: e.session,
    label: e.title || UNTITLED_SESSION,
    hint: relativeTime(e.updated, nowSeconds),
    labelPieces: markPieces(e.title || UNTITLED_SESSION, query),
  });
  if (!query) return history.entries.slice(0, limit).map(row);
  return searchSessions(query, history.entries, history.texts)
    .filter((hit) => hit.kind === "message" || !history.openSessions.has(hit.session))
    .slice(0, limit)
    .map((hit) =>
      hit.kind === "message" ? { ...row(hit), messageId: hit.messageId, excerpt: hit.excerpt } : row(hit),
    );
}

export function paletteGroups(
  rawQuery: string,
  conversations: Conversation[],
  models: ModelEntry[],
  nowSeconds: number,
  history?: PaletteHistory,
): PaletteGroup[] {
  const q = rawQuery.trim().toLowerCase();
  const pickAction = actionById("pick-workspace");
  const recent = history ? historyRows(rawQuery, history, nowSeconds) : [];
  // Without a query the history lists the open tabs' sessions too; their rows, which carry
  // rename and delete, stand for them.
  const listed = new Set(q ? [] : recent.map((r) => r.id));
  const groups: PaletteGroup[] = [
    {
      heading: "会话",
      rows: conversations
        .filter((c) => c.title.toLowerCase().includes(q))
        .filter((c) => {
          const session = history?.sessionOf[c.id];
          return session === undefined || !listed.has(session);
        })
        .slice(0, 6)
        .map((c) => ({
          kind: "conversation",
          id: c.id,
          label: c.title || "新的对话",
          hint: relativeTime(c.updated_at, nowSeconds),
        })),
    },
    { heading: "最近会话", rows: recent },
    {
      heading: "模型",
      rows: models
        .filter((m) => [m.name, m.vendor, m.id].some((t) => (t ?? "").toLowerCase().includes(q)))
        .slice(0, 8)
        .map((m) => ({ kind: "model", id: m.id, label: m.name, hint: m.vendor || m.id })),
    },
    {
      heading: "操作",
      rows: [pickAction, ...MESSAGE_ACTIONS.map(actionById).filter((a) => q && a.label.includes(q))].map(
        (action) => ({ kind: "action", id: action.id, label: action.label, hint: action.hint ?? "", action }),
      ),
    },
  ];
  return groups.filter((g) => g.rows.length > 0);
}

/** The line the palette shows when a query finds no conversation, open or in the history. */
export function paletteNote(rawQuery: string, groups: readonly PaletteGroup[]): string | null {
  if (!rawQuery.trim()) return null;
  const found = groups.some((g) => (g.heading === "会话" || g.heading === "最近会话") && g.rows.length > 0);
  return found ? null : NO_MATCHING_CONVERSATION;
}
