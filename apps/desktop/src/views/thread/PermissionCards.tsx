// The stack of pending permission requests above the composer.
import { useEffect, useRef } from "preact/hooks";

import type { Workbench } from "../../workbench/context";
import {
  permissionDetail,
  permissionLinkNote,
  permissionTitle,
  type PermissionRequest,
} from "../../workbench/turns/labels";
import type { PermissionReply } from "../../workbench/turns/ports";

/** The three replies in their on-screen order; the last one is the suggested answer. */
const REPLIES: [PermissionReply, string][] = [
  ["reject", "拒绝"],
  ["always", "始终允许"],
  ["once", "允许一次"],
];

export function PermissionCards({
  wb,
  onAnswer,
}: {
  wb: Workbench;
  onAnswer(request: PermissionRequest, reply: PermissionReply): void;
}) {
  const pending = wb.s.conversation.pendingPermissions.value as PermissionRequest[];
  const focusRequests = wb.s.views.permissionFocus.value;
  const cards = useRef<HTMLDivElement>(null);
  // A click on the desktop notice brings the user here: the suggested answer takes focus.
  useEffect(() => {
    if (focusRequests === 0) return;
    const button = cards.current?.querySelector<HTMLButtonElement>(".perm-btn.primary");
    button?.scrollIntoView({ block: "nearest" });
    button?.focus();
  }, [focusRequests]);
  if (pending.length === 0) return null;
  const disabled = wb.s.conversation.answeringPermission.value !== "";
  return (
    <div class="permission-cards" ref={cards}>
      {pending.map((request) => {
        const linkNote = permissionLinkNote(request);
        return (
          <div key={request.id} class="permission-card" data-testid="permission-card">
            <div class="permission-text">
              <div class="permission-title">{permissionTitle(request)}</div>
              <div class="permission-detail" title={permissionDetail(request)}>
                {permissionDetail(request)}
              </div>
              {linkNote && (
                <div class="permission-link" title={linkNote}>
                  {linkNote}
                </div>
              )}
            </div>
            <div class="permission-buttons">
              {REPLIES.map(([reply, label]) => (
                <button
                  key={reply}
                  type="button"
                  class={reply === "once" ? "perm-btn primary" : "perm-btn"}
                  disabled={disabled}
                  onClick={() => onAnswer(request, reply)}
                >
                  {label}
                </button>
              ))}
            </div>
          </div>
        );
      })}
    </div>
  );
}
