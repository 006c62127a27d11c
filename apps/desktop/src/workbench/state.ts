// The workbench's state: a few explicit stores of signals, created once per workbench.
import type { QuestionRequest } from "../engine/questions";
import { EMPTY_INSPECTOR, type InspectorState } from "./inspector/snapshot";
import type { ProviderKey, UsageSummary } from "../gateway/types";
import { EMPTY_LISTS, type ExtensionLists } from "./extensions/lists";
import type { FailureText } from "./text/error-text";
import type { InitialSettings } from "./settings/settings";
import type { EngineConfigStatus, SandboxStatus } from "./deps";
import { signal, type Signal } from "./signals";
import type { Queues } from "./composer/queue";
import type { DraftImage } from "./composer/images";
import type { DropCandidate } from "./composer/dropped-file";
import type { PromptFile } from "../engine/prompt";
import type { WorktreeListing } from "../host/commands";
import type { LiveContent } from "./turns/live-reply";
import type {
  AccountSnapshot,
  AgentMode,
  Appearance,
  ComposerMode,
  Conversation,
  Effort,
  EngineConnection,
  EngineHealth,
  ModelEntry,
  ProjectEntry,
  ReplyFormat,
  SidePanel,
  SignInState,
  ThreadMessage,
  TurnUndoAsk,
  MessageEdit,
} from "./types";

/** The open question whether to load a workspace's own engine configuration. */
export interface EngineTrustAsk {
  status: EngineConfigStatus;
  busy: boolean;
  error: string | null;
}

/** An "always allow" rule the app keeps for a workspace. */
export interface SavedRule {
  workspace: string;
  /** The request kind the rule answers ("bash", "edit", …). */
  permission: string;
  pattern: string;
}

/** One conversation's turn as the user sees it; each conversation has its own (turn-state.ts). */
export interface TurnState {
  busy: Signal<boolean>;
  activity: Signal<string | null>;
  /** Why the running turn is held up (a silent model, a request the engine retries); shown even
   *  below text already streamed. */
  waiting: Signal<string | null>;
  /** The engine's own words behind the waiting text, while that text is the one shown. */
  waitingDetail: Signal<FailureText | null>;
  pendingPermissions: Signal<unknown[]>;
  answeringPermission: Signal<string>;
  /** The turn's own failures, shown in the error bar while the conversation is open. */
  errorBar: Signal<string | null>;
  errorBarDetail: Signal<FailureText | null>;
  /** The streaming reply as drawn: changes at most once per frame. */
  live: Signal<LiveContent | null>;
  /** A one-line word about this conversation's turn (another turn works in the same folder). */
  notice: Signal<string | null>;
}

export interface AccountStore {
  signIn: Signal<SignInState>;
  previewMode: Signal<boolean>;
  account: Signal<AccountSnapshot | null>;
  /** As typed or received; the engine rule compares it untrimmed. */
  gatewayKey: Signal<string>;
  gatewayAddress: Signal<string>;
  usageSummary: Signal<UsageSummary | null>;
  usageLoading: Signal<boolean>;
  providerKeys: Signal<ProviderKey[]>;
}

export interface ConversationStore {
  conversations: Signal<Conversation[]>;
  openId: Signal<string | null>;
  thread: Signal<ThreadMessage[]>;
  composerText: Signal<string>;
  /** Images waiting in the composer for the next message. */
  composerImages: Signal<DraftImage[]>;
  /** Why the composer left something out or will not send; cleared by the next change. */
  composerNotice: Signal<string | null>;
  composerMode: Signal<ComposerMode>;
  /** Conversation id → its turn's state; see turn-state.ts. */
  turns: Signal<Record<string, TurnState>>;
  /** Conversation id → engine session id. */
  engineSessions: Signal<Record<string, string>>;
  /** Conversation id → cost in US dollars reported by the engine. */
  sessionCosts: Signal<Record<string, number>>;
  /** The engine's questions waiting for the user, by the engine session of their conversation. */
  pendingQuestions: Signal<Record<string, QuestionRequest[]>>;
  /** The question being answered now; "" when none. */
  answeringQuestion: Signal<string>;
  /** Questions of calls left from an engine that has gone, answered or skipped since: not asked again. */
  settledQuestions: Signal<ReadonlySet<string>>;
  /** The rules "始终允许" saved, for every workspace. */
  savedRules: Signal<SavedRule[]>;
  /** Messages waiting for the running turn, by conversation id. */
  queues: Signal<Queues>;
  /** What Enter does while a turn runs. */
  busyEnter: Signal<BusyEnter>;
  /** The composer's "在新工作树中" before a conversation's first message. */
  composerWorktree: Signal<boolean>;
}

/** The confirm dialog of "删除工作树" for a worktree holding work found nowhere else. */
export interface WorktreeRemoveAsk {
  conversationId: string;
  branch: string;
  uncommitted: number;
  unmerged: number;
  busy: boolean;
  error: string | null;
}

/** A merge back that stopped at conflicts, left in the base checkout until it is aborted. */
export interface WorktreeConflicts {
  conversationId: string;
  base: string;
  files: string[];
  busy: boolean;
}

export type BusyEnter = "queue" | "steer";

export interface EngineStore {
  catalogue: Signal<ModelEntry[]>;
  chatModel: Signal<string>;
  connection: Signal<EngineConnection | null>;
  engineModel: Signal<string>;
  effort: Signal<Effort>;
  agentMode: Signal<AgentMode>;
  restarting: Signal<boolean>;
  /** The engine's inputs changed during a turn; it restarts when the turn ends. */
  switchPending: Signal<boolean>;
  health: Signal<EngineHealth>;
  /** The engine's last model call could not reach the gateway, and none has since. */
  gatewayUnreachable: Signal<boolean>;
}

export interface WorkspaceStore {
  workspace: Signal<string>;
  /** undefined: not asked yet; null: the host named none. */
  defaultWorkspace: Signal<string | null | undefined>;
  projects: Signal<ProjectEntry[]>;
  /** The sandbox of the agent's commands in the current workspace; null until the host answered. */
  sandbox: Signal<SandboxStatus | null>;
  /** The current workspace's own engine configuration and the user's trust in it; null until read. */
  engineConfig: Signal<EngineConfigStatus | null>;
  /** The project's worktrees and whether it can have them; null until the host answered. */
  worktrees: Signal<WorktreeListing | null>;
}

export interface ViewStore {
  errorBar: Signal<string | null>;
  /** The technical message behind the error bar's text, when that text is a translation. */
  errorBarDetail: Signal<FailureText | null>;
  sidePanel: Signal<SidePanel | null>;
  home: Signal<boolean>;
  palette: Signal<boolean>;
  paletteQuery: Signal<string>;
  modelPicker: Signal<boolean>;
  /** The view the picker opens in: the model list, or key management ("管理密钥"). */
  modelPickerStart: Signal<"list" | "manage">;
  gatewaySettings: Signal<boolean>;
  projectMenu: Signal<boolean>;
  projectDirList: Signal<boolean>;
  projectDialog: Signal<boolean>;
  projectDialogName: Signal<string>;
  attachMenu: Signal<boolean>;
  effortMenu: Signal<boolean>;
  sandboxMenu: Signal<boolean>;
  /** Counts clicks on a permission notice; the cards take focus when it grows. */
  permissionFocus: Signal<number>;
  notifyTurnDone: Signal<boolean>;
  slashHighlight: Signal<number>;
  replyFormat: Signal<ReplyFormat>;
  appearance: Signal<Appearance>;
  /** A workspace file a reply's link asks the review panel to preview. */
  filePreviewRequest: Signal<{ path: string } | null>;
  /** The conversation whose running tab the user asked to close: the dialog asks first. */
  closeAsk: Signal<string | null>;
  /** The open confirm dialog of a turn's undo. */
  turnUndo: Signal<TurnUndoAsk | null>;
  /** Files dropped from outside the workspace, waiting for the user to attach them or not. */
  dropAsk: Signal<{ files: DropCandidate[] } | null>;
  /** The image a message's thumbnail opened larger. */
  imagePreview: Signal<PromptFile | null>;
  /** The open question whether to trust the workspace's own engine configuration. */
  engineTrust: Signal<EngineTrustAsk | null>;
  /** The turn whose changes are being restored ("rewind" for a rewind's 恢复). */
  turnRestoring: Signal<string | null>;
  /** The user message being edited in place. */
  editing: Signal<MessageEdit | null>;
  /** The menu beside "新建对话". */
  newMenu: Signal<boolean>;
  /** A worktree is being made, merged or removed. */
  worktreeBusy: Signal<boolean>;
  worktreeRemove: Signal<WorktreeRemoveAsk | null>;
  worktreeConflicts: Signal<WorktreeConflicts | null>;
  /** Turn key → the earlier reply shown in place of the live one, by its index in `replies`. */
  replyVersion: Signal<Record<string, number>>;
  /** A "重试" waiting for the model picker: it runs when a new model was chosen. */
  retryPick: Signal<{ conversationId: string; messageId: string; model: string } | null>;
}

export interface PanelStore {
  inspector: Signal<InspectorState>;
  extensions: Signal<ExtensionLists>;
  extensionsLoading: Signal<boolean>;
  extensionsError: Signal<string>;
  /** A failed engine restart started from the Tallyscope section, shown there. */
  tallyscopeError: Signal<string>;
}

/** An engine session as the history list shows it. */
export interface HistoryEntry {
  session: string;
  title: string;
  /** Whole seconds since the epoch of its last change. */
  updated: number;
}

export type RestoreState = "loading" | "failed";

export interface SearchTexts {
  /** The session's `updated` when its texts were read; a newer session is read again. */
  updated: number;
  messages: { id: string; text: string }[];
}

export interface HistoryStore {
  entries: Signal<HistoryEntry[]>;
  loading: Signal<boolean>;
  error: Signal<string>;
  /** Conversation id → its thread is still being read from the engine, or could not be. */
  restoring: Signal<Record<string, RestoreState>>;
  /** Session id → its message texts, read once for search. */
  texts: Signal<Record<string, SearchTexts>>;
  /** The message a search hit opened, scrolled to and marked. */
  focus: Signal<{ conversationId: string; messageId: string; query: string } | null>;
  /** Find in the open thread; null while closed. */
  find: Signal<{ query: string; index: number } | null>;
}

export interface WorkbenchState {
  history: HistoryStore;
  account: AccountStore;
  conversation: ConversationStore;
  engine: EngineStore;
  workspace: WorkspaceStore;
  views: ViewStore;
  panels: PanelStore;
}

export function createWorkbenchState(initial: InitialSettings): WorkbenchState {
  return {
    history: {
      entries: signal<HistoryEntry[]>([]),
      loading: signal(false),
      error: signal(""),
      restoring: signal<Record<string, RestoreState>>({}),
      texts: signal<Record<string, SearchTexts>>({}),
      focus: signal<{ conversationId: string; messageId: string; query: string } | null>(null),
      find: signal<{ query: string; index: number } | null>(null),
    },
    account: {
      signIn: signal<SignInState>("loading"),
      previewMode: signal(false),
      account: signal<AccountSnapshot | null>(null),
      gatewayKey: signal(""),
      gatewayAddress: signal(initial.gatewayAddress),
      usageSummary: signal<UsageSummary | null>(null),
      usageLoading: signal(false),
      providerKeys: signal<ProviderKey[]>([]),
    },
    conversation: {
      conversations: signal<Conversation[]>([]),
      openId: signal<string | null>(null),
      thread: signal<ThreadMessage[]>([]),
      composerText: signal(""),
      composerImages: signal<DraftImage[]>([]),
      composerNotice: signal<string | null>(null),
      composerMode: signal<ComposerMode>("normal"),
      turns: signal<Record<string, TurnState>>({}),
      engineSessions: signal<Record<string, string>>({}),
      sessionCosts: signal<Record<string, number>>({}),
      pendingQuestions: signal<Record<string, QuestionRequest[]>>({}),
      answeringQuestion: signal(""),
      settledQuestions: signal<ReadonlySet<string>>(new Set()),
      savedRules: signal<SavedRule[]>([]),
      queues: signal<Queues>({}),
      busyEnter: signal<BusyEnter>("queue"),
      composerWorktree: signal(false),
    },
    engine: {
      catalogue: signal<ModelEntry[]>([]),
      chatModel: signal(""),
      connection: signal<EngineConnection | null>(null),
      engineModel: signal(initial.engineModel),
      effort: signal<Effort>(initial.effort),
      agentMode: signal<AgentMode>(initial.agentMode),
      restarting: signal(false),
      switchPending: signal(false),
      health: signal<EngineHealth>({ state: "running" }),
      gatewayUnreachable: signal(false),
    },
    workspace: {
      workspace: signal(initial.workspace),
      defaultWorkspace: signal<string | null | undefined>(undefined),
      projects: signal<ProjectEntry[]>(initial.projects),
      sandbox: signal<SandboxStatus | null>(null),
      engineConfig: signal<EngineConfigStatus | null>(null),
      worktrees: signal<WorktreeListing | null>(null),
    },
    views: {
      errorBar: signal<string | null>(null),
      errorBarDetail: signal<FailureText | null>(null),
      sidePanel: signal<SidePanel | null>(null),
      home: signal(false),
      palette: signal(false),
      paletteQuery: signal(""),
      modelPicker: signal(false),
      modelPickerStart: signal<"list" | "manage">("list"),
      gatewaySettings: signal(false),
      projectMenu: signal(false),
      projectDirList: signal(false),
      projectDialog: signal(false),
      projectDialogName: signal(""),
      attachMenu: signal(false),
      effortMenu: signal(false),
      sandboxMenu: signal(false),
      permissionFocus: signal(0),
      notifyTurnDone: signal(true),
      slashHighlight: signal(0),
      replyFormat: signal<ReplyFormat>(initial.replyFormat),
      appearance: signal<Appearance>(initial.appearance),
      filePreviewRequest: signal<{ path: string } | null>(null),
      closeAsk: signal<string | null>(null),
      turnUndo: signal<TurnUndoAsk | null>(null),
      imagePreview: signal<PromptFile | null>(null),
      dropAsk: signal<{ files: DropCandidate[] } | null>(null),
      engineTrust: signal<EngineTrustAsk | null>(null),
      turnRestoring: signal<string | null>(null),
      editing: signal<MessageEdit | null>(null),
      newMenu: signal(false),
      worktreeBusy: signal(false),
      worktreeRemove: signal<WorktreeRemoveAsk | null>(null),
      worktreeConflicts: signal<WorktreeConflicts | null>(null),
      replyVersion: signal<Record<string, number>>({}),
      retryPick: signal<{ conversationId: string; messageId: string; model: string } | null>(null),
    },
    panels: {
      inspector: signal<InspectorState>(EMPTY_INSPECTOR),
      extensions: signal<ExtensionLists>(EMPTY_LISTS),
      extensionsLoading: signal(false),
      extensionsError: signal(""),
      tallyscopeError: signal(""),
    },
  };
}
