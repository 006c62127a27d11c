// Screen-reader announcements of the workbench: permission requests and questions at once,
// replies when done.
import { useEffect, useRef, useState } from "preact/hooks";

import {
  finishedReplyAnnouncement,
  permissionAnnouncement,
  streamingIds,
} from "../../workbench/thread/announce";
import type { PermissionRequest } from "../../workbench/turns/labels";
import { questionAnnouncement, shownQuestions } from "../../workbench/turns/questions";
import { useApp } from "../app-context";

export function LiveRegions() {
  const { wb } = useApp();
  const thread = wb.state.conversation.thread.value;
  const pending = wb.derived.openTurn.value.pendingPermissions.value as PermissionRequest[];
  const streaming = useRef(streamingIds(thread));
  const [reply, setReply] = useState("");
  useEffect(() => {
    const text = finishedReplyAnnouncement(streaming.current, thread);
    streaming.current = streamingIds(thread);
    if (text) setReply(text);
  }, [thread]);
  return (
    <div class="sr-only">
      <div role="status" data-testid="reply-announcer">
        {reply}
      </div>
      <div role="alert" data-testid="permission-announcer">
        {permissionAnnouncement(pending, wb.derived.activeWorkspace.value)}
      </div>
      <div role="alert" data-testid="question-announcer">
        {questionAnnouncement(shownQuestions(wb.state))}
      </div>
    </div>
  );
}
