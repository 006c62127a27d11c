// Pending permission requests of the running turn and the user's answers to them.
import { showFailure } from "../error-text";
import { noticeNewPermissions } from "../notify";
import { permissionCallId, type PermissionRequest } from "./labels";
import type { PermissionReply } from "./ports";
import type { RunningTurn, TurnKit } from "./runtime";

function sameIds(a: PermissionRequest[], b: PermissionRequest[]): boolean {
  return a.length === b.length && a.every((request, i) => request.id === b[i].id);
}

function withLink(turn: RunningTurn, request: PermissionRequest): PermissionRequest {
  const callId = permissionCallId(request);
  const link = callId === undefined ? undefined : turn.links.get(callId);
  return link === undefined || request.link === link ? request : { ...request, link };
}

/** A list delivered by the prompt's polling: shown unless it names the same requests in the same order. */
export function acceptPermissions(k: TurnKit, turn: RunningTurn, list: PermissionRequest[]): void {
  // A stopped or finished turn's requests disappear with it.
  if (turn.stopped || k.rt.turn !== turn) return;
  const fresh = list
    .filter((request) => !turn.answered.has(request.id))
    .map((request) => withLink(turn, request));
  const pending = k.wb.s.conversation.pendingPermissions;
  const before = pending.value as PermissionRequest[];
  if (sameIds(before, fresh)) return;
  pending.value = fresh;
  noticeNewPermissions(k.wb, before, fresh);
}

/**
 * A tool call of the turn was given a link whose real target lies outside the workspace: its
 * requests name both, also one already shown.
 */
export function noteToolLink(k: TurnKit, turn: RunningTurn, callId: string, linkPath: string): void {
  if (turn.links.get(callId) === linkPath) return;
  turn.links.set(callId, linkPath);
  if (k.rt.turn !== turn) return;
  const pending = k.wb.s.conversation.pendingPermissions;
  const before = pending.value as PermissionRequest[];
  if (before.some((request) => permissionCallId(request) === callId)) {
    pending.value = before.map((request) => withLink(turn, request));
  }
}

export function pendingRequests(k: TurnKit): PermissionRequest[] {
  return k.wb.s.conversation.pendingPermissions.value as PermissionRequest[];
}

export async function answerPermission(
  k: TurnKit,
  request: PermissionRequest,
  reply: PermissionReply,
): Promise<void> {
  const { s } = k.wb;
  const connection = s.engine.connection.value;
  if (!connection || s.conversation.answeringPermission.value !== "") return;
  s.conversation.answeringPermission.value = request.id;
  k.rt.turn?.answered.add(request.id);
  s.conversation.pendingPermissions.value = pendingRequests(k).filter((p) => p.id !== request.id);
  try {
    await k.ports.engine.replyPermission(connection, request.id, s.workspace.workspace.value, reply);
  } catch (error) {
    showFailure(s.views, error, { engine: true });
  } finally {
    s.conversation.answeringPermission.value = "";
  }
}
