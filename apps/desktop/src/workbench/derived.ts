// Values derived from the state: pure functions (tested as tables) and their computed signals.
import { parseContextLimit } from "../gateway/context-limit";
import { engineGatewayBase } from "../gateway/gateway-base";
import { folderName } from "./text/text";
import { computed, type ReadonlySignal } from "./signals";
import type { WorkbenchState } from "./state";
import { workspaceOf } from "./worktrees/workspace-of";
import { turnView, type TurnView } from "./turn-state";
import type { AccountSnapshot, EngineConnection, ModelEntry, ProjectEntry, ThreadMessage } from "./types";

export function modelsList(catalogue: ModelEntry[], account: AccountSnapshot | null): ModelEntry[] {
  if (catalogue.length) return catalogue;
  return account?.models ?? [];
}

export function selectedChatModel(models: ModelEntry[], chatModel: string): ModelEntry | null {
  return models.find((m) => m.id === chatModel) ?? models[0] ?? null;
}

export function engineModelEntry(
  models: ModelEntry[],
  engineModel: string,
  selected: ModelEntry | null,
): ModelEntry | null {
  return models.find((m) => m.id === engineModel) ?? selected;
}

/** The models of the list that take images, for the engine's configuration. */
export function imageModelList(models: ModelEntry[]): string[] {
  return models.filter((m) => m.images && m.id !== "").map((m) => m.id);
}

export function engineModelList(models: ModelEntry[], engineModel: string): string[] {
  const ids = models.map((m) => m.id).filter((id) => id !== "");
  if (engineModel !== "" && !ids.includes(engineModel)) ids.push(engineModel);
  return ids;
}

/** The gateway address with "/v1", unless the account names its own gateway. */
export function gatewayBase(account: AccountSnapshot | null, gatewayAddress: string): string {
  return engineGatewayBase(account?.gateway.base_url, gatewayAddress);
}

export function gatewayAvailable(gatewayKey: string, previewMode: boolean): boolean {
  return gatewayKey.trim() !== "" && !previewMode;
}

/** Who answers the next turn: the engine in the workspace, else the gateway's chat, else the preview. */
export type TurnRoute = "engine" | "direct" | "preview";

export function turnRoute(
  connection: EngineConnection | null,
  workspace: string,
  gatewayUp: boolean,
  chatModel: ModelEntry | null,
): TurnRoute {
  if (connection && workspace) return "engine";
  if (gatewayUp && chatModel) return "direct";
  return "preview";
}

export function contextTokens(thread: ThreadMessage[]): number {
  for (let i = thread.length - 1; i >= 0; i--) {
    const m = thread[i];
    if (m.role === "assistant" && m.tokens) return m.tokens;
  }
  return 0;
}

export function sessionCost(
  thread: ThreadMessage[],
  openId: string | null,
  costs: Record<string, number>,
): number {
  if (openId !== null && Object.prototype.hasOwnProperty.call(costs, openId)) return costs[openId];
  let sum = 0;
  for (const m of thread) {
    if (m.cost_usd) sum += m.cost_usd;
    else if (m.cost_cents) sum += m.cost_cents / 100;
  }
  return sum;
}

export function contextPercentage(tokens: number, entry: ModelEntry | null): number {
  const limit = parseContextLimit(entry?.context);
  if (!tokens || !limit) return 0;
  return Math.min(100, Math.max(0, Math.round((tokens / limit) * 100)));
}

export function projectName(workspace: string, projects: ProjectEntry[]): string {
  if (!workspace) return "默认项目";
  return projects.find((p) => p.path === workspace)?.name || folderName(workspace);
}

export interface Derived {
  models: ReadonlySignal<ModelEntry[]>;
  selectedChatModel: ReadonlySignal<ModelEntry | null>;
  engineModelEntry: ReadonlySignal<ModelEntry | null>;
  engineModelList: ReadonlySignal<string[]>;
  imageModelList: ReadonlySignal<string[]>;
  gatewayBase: ReadonlySignal<string>;
  gatewayAvailable: ReadonlySignal<boolean>;
  turnRoute: ReadonlySignal<TurnRoute>;
  contextTokens: ReadonlySignal<number>;
  sessionCost: ReadonlySignal<number>;
  contextPercentage: ReadonlySignal<number>;
  projectName: ReadonlySignal<string>;
  /** The open conversation's folder: its worktree, or the project's. */
  activeWorkspace: ReadonlySignal<string>;
  /** The open conversation's turn. */
  openTurn: ReadonlySignal<TurnView>;
}

export function createDerived(s: WorkbenchState): Derived {
  const models = computed(() => modelsList(s.engine.catalogue.value, s.account.account.value));
  const selected = computed(() => selectedChatModel(models.value, s.engine.chatModel.value));
  const entry = computed(() => engineModelEntry(models.value, s.engine.engineModel.value, selected.value));
  const tokens = computed(() => contextTokens(s.conversation.thread.value));
  const gatewayUp = computed(() => gatewayAvailable(s.account.gatewayKey.value, s.account.previewMode.value));
  return {
    models,
    selectedChatModel: selected,
    engineModelEntry: entry,
    engineModelList: computed(() => engineModelList(models.value, s.engine.engineModel.value)),
    imageModelList: computed(() => imageModelList(models.value)),
    gatewayBase: computed(() => gatewayBase(s.account.account.value, s.account.gatewayAddress.value)),
    gatewayAvailable: gatewayUp,
    turnRoute: computed(() =>
      turnRoute(s.engine.connection.value, s.workspace.workspace.value, gatewayUp.value, selected.value),
    ),
    contextTokens: tokens,
    sessionCost: computed(() =>
      sessionCost(
        s.conversation.thread.value,
        s.conversation.openId.value,
        s.conversation.sessionCosts.value,
      ),
    ),
    contextPercentage: computed(() => contextPercentage(tokens.value, entry.value)),
    projectName: computed(() => projectName(s.workspace.workspace.value, s.workspace.projects.value)),
    activeWorkspace: computed(() => workspaceOf(s, s.conversation.openId.value)),
    openTurn: computed(() => turnView(s, s.conversation.openId.value)),
  };
}
