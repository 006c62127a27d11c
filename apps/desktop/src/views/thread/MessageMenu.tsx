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
      {on && offers.edit ? (
        <button
          type="button"
          class="ghost-button small"
          data-testid="edit-message"
          onClick={() => on.edit(message.id)}
        >
          <Pencil size={12} aria-hidden="true" />
          编辑
        </button>
      ) : null}
      {on && offers.fork ? (
        <button
          type="button"
          class="ghost-button small"
          data-testid="fork-message"
          onClick={() => on.fork(message.id)}
        >
          <GitBranch size={12} aria-hidden="true" />
          从这里分支
        </button>
      ) : null}
      {on && offers.retry ? (
        <button
          type="button"
          class="ghost-button small"
          data-testid="retry-reply"
          onClick={() => on.retry(message.id)}
        >
          <RotateCcw size={12} aria-hidden="true" />
          重试
        </button>
      ) : null}
      {on && offers.retry ? (
        <button
          type="button"
          class="ghost-button small"
          data-testid="retry-pick"
          onClick={() => on.retryPick(message.id)}
        >
          换个模型重试
        </button>
      ) : null}
    </div>
  );
}
