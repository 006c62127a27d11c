// What a screen reader is told: a permission request as its card appears, and a reply once it
// has ended (never each streamed piece, which would drown everything else).
import { permissionLinkNote, permissionTitle, type PermissionRequest } from "../turns/labels";
import { cardContent } from "../turns/permission-card";
import type { ThreadMessage } from "../types";

const ASK = "需要你的许可";

/**
 * The newest pending request, e.g. "需要你的许可：运行命令 git status"; "" when none waits. Its
 * target is named as its card names it.
 */
export function permissionAnnouncement(pending: readonly PermissionRequest[], workspace: string): string {
  const request = pending[pending.length - 1];
  if (!request) return "";
  const title = permissionTitle(request);
  const detail = cardContent(request, workspace).target;
  const what = [title === ASK ? "" : title, detail, permissionLinkNote(request)].filter(Boolean).join(" ");
  return ASK + "：" + what;
}

/** Ids of the replies still streaming. */
export function streamingIds(thread: readonly ThreadMessage[]): ReadonlySet<string> {
  return new Set(thread.filter((m) => m.role === "assistant" && m.streaming).map((m) => m.id));
}

/** The last reply that was streaming (`before`) and has ended in `thread`; "" when none did. */
export function finishedReplyAnnouncement(
  before: ReadonlySet<string>,
  thread: readonly ThreadMessage[],
): string {
  const ended = thread.filter((m) => m.role === "assistant" && before.has(m.id) && !m.streaming);
  const last = ended[ended.length - 1];
  return last ? "回复完成：" + last.text : "";
}
