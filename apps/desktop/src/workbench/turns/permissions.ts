// Pending permission requests of the running turn and the user's answers to them.
import { showFailure } from "../text/error-text";
import { noticeNewPermissions } from "../frame/notify";
import { permissionCallId, type PermissionRequest } from "./labels";
import type { PermissionReply } from "./ports";
import { isCurrent, runningTurn, type RunningTurn, type TurnKit } from "./runtime";
import { turnStateOf, turnView } from "../turn-state";
import { parentOf, routeSession, unknownAncestor } from "./routing";
import { coveredBy, rulesOf, saveRules } from "./saved-rules";
import { workspaceOf } from "../worktrees/workspace-of";

function sameIds(a: PermissionRequest[], b: PermissionRequest[]): boolean {
  return a.length === b.length && a.every((request, i) => request.id === b[i].id);
}

/** A call's key in the turn's maps: call ids are unique only within their session (a subagent's
 * session numbers its own). */
export function callKey(sessionId: string, callId: string): string {
  return sessionId + " " + callId;
}

function requestKey(request: PermissionRequest): string | undefined {
  const callId = permissionCallId(request);
  return callId === undefined ? undefined : callKey(String(request.sessionID), callId);
}

// The request with what the stream told of its tool call: the link it was given, its arguments.
function withCall(turn: RunningTurn, request: PermissionRequest): PermissionRequest {
  const callId = requestKey(request);
  if (callId === undefined) return request;
  const link = turn.links.get(callId);
  const input = turn.inputs.get(callId);
  if ((link === undefined || request.link === link) && (input === undefined || request.input === input))
    return request;
  return { ...request, ...(link === undefined ? {} : { link }), ...(input === undefined ? {} : { input }) };
}

/** Engine session → the conversation that owns it. */
export function sessionOwners(k: TurnKit): Map<string, string> {
  const owners = new Map<string, string>();
  for (const [conversation, session] of Object.entries(k.wb.state.conversation.engineSessions.value))
    owners.set(session, conversation);
  for (const turn of k.rt.turns.values())
    if (turn.engineSession && turn.conversationId) owners.set(turn.engineSession, turn.conversationId);
  return owners;
}

/** Reads the parent of the first session on the way up whose parent is not known; once at a time. */
function lookUpParents(k: TurnKit, session: unknown, owners: Map<string, string>, workspace: string): void {
  const unknown = unknownAncestor(session, owners, k.rt.parents);
  const connection = k.wb.state.engine.connection.value;
  if (unknown === null || !connection || k.rt.parentLookups.has(unknown)) return;
  k.rt.parentLookups.add(unknown);
  k.ports.engine
    .getSession(connection, unknown, workspace)
    .then((record) => record !== null && k.rt.parents.set(unknown, parentOf(record)))
    // Asked again at the next poll.
    .catch(() => undefined)
    .finally(() => k.rt.parentLookups.delete(unknown));
}

/**
 * Whether a request asked from `session` reaches the turn's conversation: its own session, a
 * subagent's it started, or any session whose parents lead to the conversation's. A session not
 * known yet is read from the engine, and reaches the turn at a later poll.
 */
export function routesToTurn(k: TurnKit, turn: RunningTurn, session: unknown): boolean {
  // The subagents the stream named are the turn's without asking the engine.
  for (const child of turn.children)
    if (turn.engineSession && !k.rt.parents.has(child)) k.rt.parents.set(child, turn.engineSession);
  const owners = sessionOwners(k);
  const route = routeSession(session, owners, k.rt.parents);
  if (route === "unknown") lookUpParents(k, session, owners, turn.workspace);
  return route !== "unknown" && route !== null && route === turn.conversationId;
}

/** The requests of a polled list that reach the turn's conversation: its session's and its subagents'. */
export function requestsOfTurn(
  k: TurnKit,
  turn: RunningTurn,
  list: PermissionRequest[],
): PermissionRequest[] {
  // The engine names the asking session on every request; a list without it is the turn's own.
  return list.filter(
    (request) => request.sessionID === undefined || routesToTurn(k, turn, request.sessionID),
  );
}

/**
 * A list delivered by the prompt's polling (every request of the turn's folder): those that reach
 * the turn's conversation are shown, unless they are the same requests in the same order.
 */
export function acceptPermissions(k: TurnKit, turn: RunningTurn, list: PermissionRequest[]): void {
  // A stopped or finished turn's requests disappear with it.
  if (turn.stopped || !isCurrent(k, turn)) return;
  const unanswered = requestsOfTurn(k, turn, list).filter((request) => !turn.answered.has(request.id));
  // A request a saved rule covers is answered without a card; one about a link always asks.
  const rules = k.wb.state.conversation.savedRules.value;
  const workspace = turn.workspace;
  const fresh: PermissionRequest[] = [];
  for (const request of unanswered.map((r) => withCall(turn, r))) {
    if (!request.link && coveredBy(rules, workspace, request)) answerBySavedRule(k, turn, request);
    else fresh.push(request);
  }
  const pending = turn.state.pendingPermissions;
  const before = pending.value as PermissionRequest[];
  if (sameIds(before, fresh)) return;
  pending.value = fresh;
  noticeNewPermissions(k.wb, turn.conversationId, before, fresh);
}

/**
 * A tool call of the turn was given a link whose real target lies outside the workspace: its
 * requests name both, also one already shown.
 */
export function noteToolLink(k: TurnKit, turn: RunningTurn, callId: string, linkPath: string): void {
  if (turn.links.get(callId) === linkPath) return;
  turn.links.set(callId, linkPath);
  refreshCards(k, turn, callId);
}

/** A tool call's arguments as the stream gave them: its card, shown or to come, shows what it would do. */
export function noteToolInput(
  k: TurnKit,
  turn: RunningTurn,
  callId: string,
  input: Record<string, unknown>,
): void {
  // A pending call has no arguments yet; later updates repeat the same ones.
  if (Object.keys(input).length === 0 || turn.inputs.has(callId)) return;
  turn.inputs.set(callId, input);
  refreshCards(k, turn, callId);
}

function refreshCards(k: TurnKit, turn: RunningTurn, callId: string): void {
  if (!isCurrent(k, turn)) return;
  const pending = turn.state.pendingPermissions;
  const before = pending.value as PermissionRequest[];
  if (before.some((request) => requestKey(request) === callId)) {
    pending.value = before.map((request) => withCall(turn, request));
  }
}

function answerBySavedRule(k: TurnKit, turn: RunningTurn, request: PermissionRequest): void {
  const connection = k.wb.state.engine.connection.value;
  if (!connection) return;
  turn.answered.add(request.id);
  k.ports.engine
    .replyPermission(connection, request.id, turn.workspace, "once")
    .catch((error: unknown) => showFailure(turn.state, error, { source: "engine" }));
}

/** The requests shown to `conversationId` (the open conversation by default). */
export function pendingRequests(
  k: TurnKit,
  conversationId: string | null = k.wb.state.conversation.openId.value,
): PermissionRequest[] {
  return turnView(k.wb.state, conversationId).pendingPermissions.value as PermissionRequest[];
}

/**
 * Answers a card of `conversationId` (the open conversation by default). One answer at a time
 * per conversation: another conversation's cards stay open to answer.
 */
export async function answerPermission(
  k: TurnKit,
  request: PermissionRequest,
  reply: PermissionReply,
  conversationId: string | null = k.wb.state.conversation.openId.value,
): Promise<void> {
  const { state: s } = k.wb;
  const connection = s.engine.connection.value;
  const state = turnStateOf(s, conversationId);
  if (!connection || state.answeringPermission.value !== "") return;
  state.answeringPermission.value = request.id;
  const turn = runningTurn(k, conversationId);
  turn?.answered.add(request.id);
  state.pendingPermissions.value = pendingRequests(k, conversationId).filter((p) => p.id !== request.id);
  const workspace = turn?.workspace ?? workspaceOf(s, conversationId);
  // The app keeps "always" itself (the engine would forget it and cannot list it): the engine
  // hears "once", and the cards the new rule covers are answered with it.
  if (reply === "always") {
    saveRules(k.wb, rulesOf(request, workspace));
    const left = pendingRequests(k, conversationId);
    const covered = turn
      ? left.filter((p) => !p.link && coveredBy(s.conversation.savedRules.value, workspace, p))
      : [];
    if (covered.length > 0 && turn) {
      state.pendingPermissions.value = left.filter((p) => !covered.includes(p));
      for (const p of covered) answerBySavedRule(k, turn, p);
    }
  }
  try {
    await k.ports.engine.replyPermission(
      connection,
      request.id,
      workspace,
      reply === "always" ? "once" : reply,
    );
  } catch (error) {
    showFailure(state, error, { source: "engine" });
  } finally {
    state.answeringPermission.value = "";
  }
}
