// The small menu of a message, shown on hover and on keyboard focus: copy, edit, fork, retry.
import { GitBranch, Pencil, RotateCcw } from "lucide-preact";

import type { MessageOffers } from "../../workbench/turns/message-offers";
import type { ThreadMessage } from "../../workbench/types";
import { CopyButton } from "../context/CopyButton";

export interface MessageHandlers {
  edit(messageId: string): void;
  fork(messageId: string): void;
  retry(messageId: string): void;
  /** Retry with a model chosen from the picker. */
  retryPick(messageId: string): void;
}

type Offer = "edit" | "fork" | "retry";

// Each entry: the offer that shows it, the handler it calls, its test id, icon and text.
const ENTRIES: readonly {
  offer: Offer;
  action: keyof MessageHandlers;
  testId: string;
  Icon: typeof Pencil | null;
  label: string;
}[] = [
  { offer: "edit", action: "edit", testId: "edit-message", Icon: Pencil, label: "编辑" },
  { offer: "fork", action: "fork", testId: "fork-message", Icon: GitBranch, label: "从这里分支" },
  { offer: "retry", action: "retry", testId: "retry-reply", Icon: RotateCcw, label: "重试" },
  { offer: "retry", action: "retryPick", testId: "retry-pick", Icon: null, label: "换个模型重试" },
];

export function MessageMenu({
  message,
  offers,
  on,
}: {
  message: ThreadMessage;
  offers: MessageOffers;
  on: MessageHandlers | undefined;
}) {
  if (!offers.copy && !offers.edit && !offers.fork && !offers.retry) return null;
  return (
    <div class="reply-actions message-menu" role="group" aria-label="消息操作" data-testid="message-menu">
      {offers.copy ? <CopyButton text={message.text} class="ghost-button small reply-copy" /> : null}
      {on
        ? ENTRIES.filter((e) => offers[e.offer]).map(({ action, testId, Icon, label }) => (
            <button
              key={testId}
              type="button"
              class="ghost-button small"
              data-testid={testId}
              onClick={() => on[action](message.id)}
            >
              {Icon ? <Icon size={12} aria-hidden="true" /> : null}
              {label}
            </button>
          ))
        : null}
    </div>
  );
}
