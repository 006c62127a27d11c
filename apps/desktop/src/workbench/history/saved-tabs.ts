// The open tabs, kept in local storage so that they come back after a restart. Only what finds
// a conversation again is kept; its messages stay in the engine. The list names the account it
// belongs to: no other account gets it back.
import type { AgentMode, ConversationWorktree, Effort, Rewind } from "../types";

export const TABS_KEY = "corvane.tabs";
const FORMAT = 1;

export const UNREADABLE_TABS = "上次打开的会话记录无法读取，已忽略。";

export interface SavedTab {
  id: string;
  title: string;
  workspace: string;
  /** "" when the conversation never reached the engine. */
  session: string;
  model: string;
  effort: Effort;
  agent: AgentMode;
  /** An edit's rewind that "恢复" can still take back. */
  rewind?: Rewind;
  /** The conversation's own worktree; `workspace` is then its folder. */
  worktree?: ConversationWorktree;
}

export interface SavedTabs {
  /** The id of the account whose tabs these are. */
  account: string;
  open: string | null;
  tabs: SavedTab[];
}

export type ReadTabs = { tabs: SavedTabs; notice: null } | { tabs: null; notice: string | null };

const str = (v: unknown) => (typeof v === "string" ? v : null);

function tabOf(value: unknown): SavedTab | null {
  if (value === null || typeof value !== "object") return null;
  const r = value as Record<string, unknown>;
  const id = str(r.id);
  if (!id) return null;
  return {
    id,
    title: str(r.title) ?? "",
    workspace: str(r.workspace) ?? "",
    session: str(r.session) ?? "",
    model: str(r.model) ?? "",
    effort: r.effort === "low" || r.effort === "high" ? r.effort : "default",
    agent: r.agent === "plan" ? "plan" : "build",
    ...rewindOf(r.rewind),
    ...worktreeOf(r.worktree),
  };
}

function worktreeOf(value: unknown): { worktree?: ConversationWorktree } {
  if (value === null || typeof value !== "object") return {};
  const r = value as Record<string, unknown>;
  const path = str(r.path);
  const branch = str(r.branch);
  if (!path || !branch) return {};
  return {
    worktree: {
      path,
      branch,
      base: str(r.base) ?? "",
      repository: str(r.repository) ?? "",
      ...(r.removed === true ? { removed: true } : {}),
    },
  };
}

function rewindOf(value: unknown): { rewind?: Rewind } {
  if (value === null || typeof value !== "object") return {};
  const r = value as Record<string, unknown>;
  const backup = str(r.backup);
  const turns = Array.isArray(r.turns) ? r.turns.filter((t): t is string => typeof t === "string") : [];
  const count = typeof r.count === "number" && r.count >= 0 ? r.count : 0;
  return backup ? { rewind: { backup, at: str(r.at), count, turns } } : {};
}

/** Nothing stored reads as nothing; anything else that is not our format is one notice. */
export function readSavedTabs(text: string): ReadTabs {
  if (text === "") return { tabs: null, notice: null };
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { tabs: null, notice: UNREADABLE_TABS };
  }
  const record = value !== null && typeof value === "object" ? (value as Record<string, unknown>) : null;
  if (!record || record.format !== FORMAT || !Array.isArray(record.tabs)) {
    return { tabs: null, notice: UNREADABLE_TABS };
  }
  const tabs = record.tabs.map(tabOf).filter((t): t is SavedTab => t !== null);
  const ids = new Set(tabs.map((t) => t.id));
  const open = str(record.open);
  return {
    tabs: {
      account: str(record.account) ?? "",
      open: open && ids.has(open) ? open : (tabs[0]?.id ?? null),
      tabs,
    },
    notice: null,
  };
}

export function writeSavedTabs(saved: SavedTabs): string {
  return JSON.stringify({ format: FORMAT, account: saved.account, open: saved.open, tabs: saved.tabs });
}
