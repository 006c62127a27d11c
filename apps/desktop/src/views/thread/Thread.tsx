// The thread: the welcome of an empty conversation, or every message, the working line, and
// following the end while the user has not scrolled away.
import { useEffect, useRef } from "preact/hooks";

import type { Workbench } from "../../workbench/context";
import { effect } from "../../workbench/signals";
import type { LiveReply } from "../../workbench/turns/live-reply";
import type { ThreadMessage } from "../../workbench/types";
import { FailureDetail } from "../frame/FailureDetail";
import { AssistantMessage } from "./AssistantMessage";
import { ShellBlock } from "./ShellBlock";
import { Welcome } from "./Welcome";

/** Following stays on while the distance from the bottom is below this. */
export const FOLLOW_DISTANCE_PX = 90;

function MessageView({ message, live }: { message: ThreadMessage; live: LiveReply }) {
  if (message.role === "system") {
    return (
      <div class={message.error ? "notice failed" : "notice"} data-testid="notice">
        {message.text}
        <FailureDetail detail={message.detail} />
      </div>
    );
  }
  if (message.role === "user") {
    return (
      <div class="message user">
        <div class="user-bubble">{message.text}</div>
      </div>
    );
  }
  if (message.shell) {
    return (
      <div class="message assistant">
        <ShellBlock shell={message.shell} />
      </div>
    );
  }
  return <AssistantMessage message={message} live={live} />;
}

function workingLabel(wb: Workbench): string {
  return wb.s.conversation.activity.value ?? (wb.d.turnPath.value === "engine" ? "工作中" : "正在回复");
}

/** The working line shows while busy and no streaming reply has text yet. */
function WorkingLine({ wb, live }: { wb: Workbench; live: LiveReply }) {
  const { s } = wb;
  if (!s.conversation.busy.value) return null;
  const shown = live.shown.value;
  const streamingHasText = s.conversation.thread.value.some(
    (m) => m.streaming && (m.text !== "" || (shown !== null && shown.id === m.id && shown.text !== "")),
  );
  if (streamingHasText) return null;
  return (
    <div class="working-line" data-testid="working-line">
      <span class="spinner" aria-hidden="true" />
      {workingLabel(wb)}
    </div>
  );
}

export function Thread({
  wb,
  live,
  onStarter,
}: {
  wb: Workbench;
  live: LiveReply;
  onStarter(prompt: string): void;
}) {
  const { s } = wb;
  const scroller = useRef<HTMLDivElement>(null);
  const following = useRef(true);

  useEffect(
    () =>
      effect(() => {
        // Everything that adds height at the end: follow it when following is on.
        void s.conversation.thread.value;
        void s.conversation.busy.value;
        void s.conversation.activity.value;
        void live.shown.value;
        if (!following.current) return;
        requestAnimationFrame(() => {
          const el = scroller.current;
          if (el && following.current) el.scrollTop = el.scrollHeight;
        });
      }),
    [wb, live],
  );

  const onScroll = () => {
    const el = scroller.current;
    if (el) following.current = el.scrollHeight - el.scrollTop - el.clientHeight < FOLLOW_DISTANCE_PX;
  };

  const thread = s.conversation.thread.value;
  const empty = thread.length === 0 && !s.conversation.busy.value;
  return (
    <div class="thread" ref={scroller} onScroll={onScroll} data-testid="thread">
      {empty ? (
        <Welcome workspace={s.workspace.workspace.value} onStarter={onStarter} />
      ) : (
        <div class="message-column">
          {thread.map((message) => (
            <MessageView key={message.id} message={message} live={live} />
          ))}
          <WorkingLine wb={wb} live={live} />
        </div>
      )}
    </div>
  );
}
