// Desktop notifications for what the user must not miss while the window is in the background:
// a permission request (the turn waits for it) and, unless turned off, a finished turn. The host
// raises them only when the window lacks the user's attention; a click brings the window forward.
import type { Workbench } from "./context";
import type { PermissionRequest } from "./turns/labels";
import { cardContent } from "./turns/permission-card";
import { effect } from "./signals";

export const PERMISSION_NOTICE_TITLE = "Corvane 需要你的确认";
export const TURN_DONE_NOTICE_TITLE = "Corvane 已完成本轮对话";
export const TURN_DONE_SETTING_LABEL = "对话完成时发送桌面通知";
const TURN_DONE_SETTING = "corvane.notifyTurnDone";

function firstLine(text: string): string {
  return text.split("\n", 1)[0].trim();
}

/** One notice for the requests that were not shown before, naming the first one's command. */
export function noticeNewPermissions(
  wb: Workbench,
  before: PermissionRequest[],
  after: PermissionRequest[],
): void {
  const fresh = after.find((request) => !before.some((seen) => seen.id === request.id));
  if (!fresh) return;
  void wb.deps.host.notify({
    title: PERMISSION_NOTICE_TITLE,
    body: firstLine(cardContent(fresh, wb.s.workspace.workspace.peek()).target),
    tag: "permission",
  });
}

export function noticeTurnDone(wb: Workbench, conversationTitle: string): void {
  if (!wb.s.views.notifyTurnDone.peek()) return;
  void wb.deps.host.notify({ title: TURN_DONE_NOTICE_TITLE, body: conversationTitle, tag: "turn" });
}

export function setNotifyTurnDone(wb: Workbench, on: boolean): void {
  wb.s.views.notifyTurnDone.value = on;
  wb.deps.settings.write(TURN_DONE_SETTING, on ? "" : "off");
}

/** Reads the setting and answers clicks: one on a permission notice asks the cards to take focus. */
export function installNotifications(wb: Workbench): () => void {
  const { s, deps } = wb;
  s.views.notifyTurnDone.value = deps.settings.read(TURN_DONE_SETTING) !== "off";
  const stopClicks = deps.host.onNotificationClick((tag) => {
    if (tag === "permission") s.views.permissionFocus.value += 1;
  });
  // A card answered or gone leaves nothing to focus: the request is dropped.
  const stopReset = effect(() => {
    if (s.conversation.pendingPermissions.value.length === 0) s.views.permissionFocus.value = 0;
  });
  return () => {
    stopClicks();
    stopReset();
  };
}
