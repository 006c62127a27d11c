// Records shared by the workbench's stores, steps and views.
import type { EngineConnection } from "../engine/connection";
import type { ModelEntry } from "../gateway/types";
import type { ToolItem } from "../engine/message-reader";
import type { FailureKind } from "./text/error-text";
import type { PromptFile } from "../engine/prompt";
import type { TurnChanges, WorktreeRef } from "../host/commands";

export type { EngineConnection, ModelEntry };

export type SignInState = "loading" | "anon" | "ready";
export type Effort = "default" | "low" | "high";
export type AgentMode = "build" | "plan";
export type ComposerMode = "normal" | "command";
export type SidePanel = "review" | "extensions" | "context";

/** How replies are drawn: Markdown as formatted text, or the source as it came. */
export type ReplyFormat = "markdown" | "plain";
/** The 外观 setting, and the look it comes to. */
export type Appearance = "system" | "light" | "dark";
export type Theme = "light" | "dark";

export interface CommandRun {
  command: string;
  code: number;
  stdout: string;
  stderr: string;
}

/** A prompt as a turn sent it: its text and the files its mentions named. */
export interface TurnRequest {
  prompt: string;
  files: PromptFile[];
}

export interface ThreadMessage {
  id: string;
  role: "user" | "assistant" | "system";
  text: string;
  created_at: number;
  model?: string;
  tokens?: number;
  cost_usd?: number;
  cost_cents?: number;
  tools?: number;
  /** A reply's tool calls, in the order the engine made them, each as last reported. */
  calls?: ToolItem[];
  /** Where each call was made in `text`, by the call's part id: the length of the text before it. */
  callPlaces?: Record<string, number>;
  /** The calls of the subagents a reply's task calls started, by the subagent's session. */
  subcalls?: Record<string, ToolItem[]>;
  reasoning?: string;
  streaming?: boolean;
  error?: boolean;
  /** The technical message behind a translated failure text. */
  detail?: string;
  /** For a failed turn: what failed, and what "重试" sends again. */
  failureKind?: FailureKind;
  retry?: TurnRequest;
  commandRun?: CommandRun;
  /** A user message of an agent turn: how many files the turn changed, once known. */
  changedFiles?: number;
  /** Part of a turn whose changes were undone; the model no longer sees it. */
  undone?: boolean;
  /** A user message's images, as sent. */
  images?: PromptFile[];
  /** A retried turn's prompt: the replies it had before, oldest first (the live one is not here). */
  replies?: ReplyVersion[];
}

/** A reply as it was before "重试" replaced it. */
export type ReplyVersion = Pick<
  ThreadMessage,
  "text" | "reasoning" | "tools" | "calls" | "model" | "error" | "detail" | "tokens" | "created_at"
>;

export interface Conversation {
  id: string;
  title: string;
  /** Whole seconds since the epoch of the last change. */
  updated_at: number;
  messages: ThreadMessage[];
  /** Its engine session and the workspace that session lives in, once it has one; kept when the
   * session map is emptied so that the tab still finds its messages after a restart. */
  session?: string;
  workspace?: string;
  /** The worktree the conversation works in instead of the project's folder. */
  worktree?: ConversationWorktree;
  /** Set after an edited message was sent in place of later ones, until the next message. */
  rewind?: Rewind;
}

/** A conversation taken back to before an edited message; "恢复" brings the rest back. */
export interface Rewind {
  /** A copy of the engine session from before the rewind: it still holds the rewound messages. */
  backup: string;
  /** The engine's id of the edited message sent in their place; null until it is sent. */
  at: string | null;
  /** How many messages the rewind took away. */
  count: number;
  /** The rewound turns that changed files, earliest first: "恢复" puts their files back. */
  turns: string[];
}

/** A user message being edited in place. */
export interface MessageEdit {
  conversationId: string;
  messageId: string;
  text: string;
}

/** A conversation's own worktree; `removed` once the user deleted it. */
export interface ConversationWorktree extends WorktreeRef {
  removed?: boolean;
}

export interface ProjectEntry {
  path: string;
  /** "" means: show the folder's name. */
  name: string;
}

/** The signed-in account as the workbench shows it. */
export interface AccountSnapshot {
  user: { id: string | number; email: string; name: string };
  subscription: { plan: string; name: string; active: boolean; expires_at: string | number | null };
  usage: { currency: string; month_tokens: number; month_cost_cents: number };
  models: ModelEntry[];
  gateway: { base_url: string; key: string; key_masked: string };
}

/** The engine as the user sees it; the reason is the text its status dot shows. */
export type EngineHealth =
  | { state: "running" }
  | { state: "restarting"; reason: string }
  /** `repeatedExit`: engines kept ending soon after they were ready, rather than failing to start. */
  | { state: "failed"; reason: string; repeatedExit?: boolean };

/** The confirm dialog of an undo. */
export interface TurnUndoAsk {
  conversationId: string;
  /** The turns to undo, latest first; the last is the one the user chose. */
  keys: string[];
  /** What undoing each turn changes, in the order of `keys`; null while it is read. */
  turns: { key: string; prompt: string; changes: TurnChanges }[] | null;
  busy: boolean;
  error: string | null;
  /** Set when the undo takes the conversation back to before an edited message, sent next. */
  edit?: { messageId: string; text: string };
  /** Files another conversation's turn changed too (in the same folder, at the same time), with
   *  that conversation's title: left alone unless ticked. */
  shared?: { path: string; conversation: string }[];
  /** The shared files the user ticked, to undo too. */
  include?: string[];
  /** Set while another conversation's turn still works in the folder: the undo waits for it. */
  waitFor?: string;
}
