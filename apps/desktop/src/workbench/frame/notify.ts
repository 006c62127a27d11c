// Desktop notifications for what the user must not miss while the window is in the background:
// a permission request (the turn waits for it) and, unless turned off, a finished turn. The host
// raises them only when the window lacks the user's attention; a click brings the window forward
// and opens the conversation the notice names.
import type { Workbench } from "../context";
import type { PermissionRequest } from "../turns/labels";
import { cardContent } from "../turns/permission-card";
import { effect } from "../signals";
import { turnView } from "../turn-state";

export const PERMISSION_NOTICE_TITLE = "Corvane 需要你的确认";
export const TURN_DONE_NOTICE_TITLE = "Corvane 已完成本轮对话";
export const TURN_DONE_SETTING_LABEL = "对话完成时发送桌面通知";
const TURN_DONE_SETTING = "corvane.notifyTurnDone";

function firstLine(text: string): string {
  return text.split("\n", 1)[0].trim();
}

function titleOf(wb: Workbench, conversationId: string | null): string {
  return wb.state.conversation.conversations.peek().find((c) => c.id === conversationId)?.title ?? "";
}

const PERMISSION_TAG = "permission:";
const QUESTION_TAG = "question:";
const TURN_TAG = "turn:";

/** A notice about something of `conversationId` waiting for the user, its first line naming the conversation. */
export function noticeWaiting(
  wb: Workbench,
  kind: "permission" | "question",
  conversationId: string | null,
  title: string,
  text: string,
): void {
  const name = titleOf(wb, conversationId);
  void wb.deps.host.notify({
    title,
    body: name ? name + "：" + text : text,
    tag: (kind === "permission" ? PERMISSION_TAG : QUESTION_TAG) + (conversationId ?? ""),
  });
}

/**
 * One notice for the requests of `conversationId` that were not shown before, naming the
 * conversation and the first one's command. Each conversation's notice replaces only its own.
 */
export function noticeNewPermissions(
  wb: Workbench,
  conversationId: string | null,
  before: PermissionRequest[],
  after: PermissionRequest[],
): void {
  const fresh = after.find((request) => !before.some((seen) => seen.id === request.id));
  if (!fresh) return;
  const target = firstLine(cardContent(fresh, wb.state.workspace.workspace.peek()).target);
  noticeWaiting(wb, "permission", conversationId, PERMISSION_NOTICE_TITLE, target);
}

export function noticeTurnDone(wb: Workbench, conversationId: string | null): void {
  if (!wb.state.views.notifyTurnDone.peek()) return;
  void wb.deps.host.notify({
    title: TURN_DONE_NOTICE_TITLE,
    body: titleOf(wb, conversationId),
    tag: TURN_TAG + (conversationId ?? ""),
  });
}

export function setNotifyTurnDone(wb: Workbench, on: boolean): void {
  wb.state.views.notifyTurnDone.value = on;
  wb.deps.settings.write(TURN_DONE_SETTING, on ? "" : "off");
}

/** Reads the setting. */
export function installNotifications(wb: Workbench): () => void {
  const { state, deps } = wb;
  state.views.notifyTurnDone.value = deps.settings.read(TURN_DONE_SETTING) !== "off";
  // A card answered or gone leaves nothing to focus: the request is dropped.
  return effect(() => {
    if (turnView(state, state.conversation.openId.value).pendingPermissions.value.length === 0)
      state.views.permissionFocus.value = 0;
  });
}

/**
 * Answers clicks: a notice opens its conversation's tab, and one of a permission request asks the
 * cards there to take focus.
 */
export function installNotificationClicks(wb: Workbench, open: (conversationId: string) => void): () => void {
  const { state } = wb;
  return wb.deps.host.onNotificationClick((tag) => {
    const permission = tag.startsWith(PERMISSION_TAG);
    const id = permission
      ? tag.slice(PERMISSION_TAG.length)
      : tag.startsWith(TURN_TAG)
        ? tag.slice(TURN_TAG.length)
        : null;
    if (
      id &&
      state.conversation.conversations.peek().some((c) => c.id === id) &&
      state.conversation.openId.peek() !== id
    )
      open(id);
    if (permission) state.views.permissionFocus.value += 1;
  });
}
