// Each conversation runs its own turn: busy, the working line, the permission cards, the streaming
// reply and the turn's failures are kept per conversation, so that turns in several tabs run side
// by side and each tab shows its own.
import type { FailureText } from "./text/error-text";
import type { LiveContent } from "./turns/live-reply";
import { signal, type ReadonlySignal } from "./signals";
import type { TurnState, WorkbenchState } from "./state";

export type { TurnState };

/** A conversation's turn state as views and derived values read it. */
export type TurnView = { readonly [K in keyof TurnState]: ReadonlySignal<TurnState[K]["value"]> };

/** The key of the turn run with no conversation open (a command-mode command before the first tab). */
export const NO_CONVERSATION = "";

function createTurnState(): TurnState {
  return {
    busy: signal(false),
    activity: signal<string | null>(null),
    waiting: signal<string | null>(null),
    waitingDetail: signal<FailureText | null>(null),
    pendingPermissions: signal<unknown[]>([]),
    answeringPermission: signal(""),
    errorBar: signal<string | null>(null),
    errorBarDetail: signal<FailureText | null>(null),
    live: signal<LiveContent | null>(null),
    notice: signal<string | null>(null),
  };
}

/** Read by every conversation without a state yet; never written. */
const IDLE: TurnView = createTurnState();

/** The turn state of `conversationId` for reading: an idle one when it has none yet. */
export function turnView(s: WorkbenchState, conversationId: string | null): TurnView {
  return s.conversation.turns.value[conversationId ?? NO_CONVERSATION] ?? IDLE;
}

/** The turn state of `conversationId` for a step to change, made on first use. */
export function turnStateOf(s: WorkbenchState, conversationId: string | null): TurnState {
  const key = conversationId ?? NO_CONVERSATION;
  const known = s.conversation.turns.peek()[key];
  if (known) return known;
  const made = createTurnState();
  s.conversation.turns.value = { ...s.conversation.turns.peek(), [key]: made };
  return made;
}

/** Forgets a closed conversation's turn state. */
export function dropTurnState(s: WorkbenchState, conversationId: string): void {
  const all = s.conversation.turns.peek();
  if (!(conversationId in all)) return;
  const rest = { ...all };
  delete rest[conversationId];
  s.conversation.turns.value = rest;
}

/** The conversations whose turn runs now. */
export function busyConversations(s: WorkbenchState): string[] {
  return Object.entries(s.conversation.turns.value)
    .filter(([, t]) => t.busy.value)
    .map(([id]) => id);
}

/** Whether any conversation's turn runs. */
export function anyTurnBusy(s: WorkbenchState): boolean {
  return Object.values(s.conversation.turns.value).some((t) => t.busy.value);
}

/** Whether the conversation's turn waits for the user: a permission card or a question is open. */
export function waitsForUser(s: WorkbenchState, conversationId: string): boolean {
  if (turnView(s, conversationId).pendingPermissions.value.length > 0) return true;
  const session = s.conversation.engineSessions.value[conversationId];
  return session !== undefined && (s.conversation.pendingQuestions.value[session]?.length ?? 0) > 0;
}

/** What the error bar shows: the app's own failure, else the open conversation's turn's. */
export function shownError(s: WorkbenchState): { text: string | null; detail: FailureText | null } {
  if (s.views.errorBar.value) return { text: s.views.errorBar.value, detail: s.views.errorBarDetail.value };
  const turn = turnView(s, s.conversation.openId.value);
  return { text: turn.errorBar.value, detail: turn.errorBarDetail.value };
}

/** The error bar's "×": the failure shown goes. */
export function dismissError(s: WorkbenchState): void {
  if (s.views.errorBar.peek()) s.views.errorBar.value = null;
  else turnStateOf(s, s.conversation.openId.peek()).errorBar.value = null;
}
