// What the views receive from the composition root: the workbench and the steps of other
// areas (conversation tabs, the composer's focus) that the frame calls.
import type { ComponentType } from "preact";
import { createContext } from "preact";
import { useContext } from "preact/hooks";

import type { ActionContext } from "../workbench/actions";
import type { RunningWorkbench } from "../workbench/workbench";

export interface ConversationSteps {
  open(id: string): void;
  create(): void;
  close(id: string): void;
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
  actions: ActionContext;
  slots: AppSlots;
}

export const AppContext = createContext<AppModel | null>(null);

export function useApp(): AppModel {
  const app = useContext(AppContext);
  if (!app) throw new Error("AppContext missing");
  return app;
}
