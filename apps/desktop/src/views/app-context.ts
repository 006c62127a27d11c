// What the views receive from the composition root: the workbench and the steps of other
// areas (conversation tabs, the composer's focus) that the frame calls.
import type { ComponentType } from "preact";
import { createContext } from "preact";
import { useContext } from "preact/hooks";

import type { ActionContext } from "../workbench/actions/actions";
import type { ReviewSteps } from "../workbench/review/open";
import type { RunningWorkbench } from "../workbench/workbench";
import type { WorktreeEntry } from "../workbench/worktrees/port";

export interface ConversationSteps {
  open(id: string): void;
  create(): void;
  /** Closes the tab; one whose turn runs asks first. */
  close(id: string): void;
  /** The running tab's close, confirmed or not: "停止并关闭" stops the turn and closes. */
  confirmClose(): void;
  cancelClose(): void;
}

/** Conversations in worktrees of their own, where a step needs the turn machinery. */
export interface WorktreeSteps {
  /** "在新工作树中" of the new-conversation menu. */
  startNew(): void;
  /** A worktree of the project menu: its conversation, or a new one in it. */
  open(entry: WorktreeEntry): void;
}

/** The engine's session history: the list, its rows' actions, and search in message texts. */
export interface HistorySteps {
  load(): void;
  /** Opens (or focuses) the session's tab; with a message id, scrolled to that search hit. */
  open(session: string, messageId?: string): void;
  rename(session: string, title: string): void;
  remove(session: string): void;
  /** Reads the list and the message texts that search needs, once per session. */
  prepareSearch(): void;
}

/** Regions that later parts of the app fill; each has a plain stand-in until then. */
export interface AppSlots {
  Main?: ComponentType;
  UsageChip?: ComponentType;
  ReviewPanel?: ComponentType;
  ExtensionsPanel?: ComponentType;
  ContextPanel?: ComponentType;
  ModelPicker?: ComponentType;
  HomeView?: ComponentType;
}

export interface AppModel {
  wb: RunningWorkbench;
  conversations: ConversationSteps;
  history: HistorySteps;
  worktrees: WorktreeSteps;
  actions: ActionContext;
  /** The review panel's steps that reach the conversation and its model. */
  review: ReviewSteps;
  slots: AppSlots;
}

export const AppContext = createContext<AppModel | null>(null);

export function useApp(): AppModel {
  const app = useContext(AppContext);
  if (!app) throw new Error("AppContext missing");
  return app;
}
