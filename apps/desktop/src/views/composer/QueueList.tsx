// The messages waiting for the running turn, above the composer.
import { ChevronDown, ChevronUp, Pencil, X } from "lucide-preact";
import { useState } from "preact/hooks";

import type { Workbench } from "../../workbench/context";
import { queueOf } from "../../workbench/turns/queue-steps";

export interface QueueHandlers {
  sendNow(id: string): void;
  remove(id: string): void;
  edit(id: string, text: string): void;
  move(id: string, delta: number): void;
  resume(): void;
}

/** What goes with a queued message besides its text. */
function queuedFilesLabel(files: { mime: string }[]): string {
  const images = files.filter((f) => f.mime.startsWith("image/")).length;
  const others = files.length - images;
  return [images ? images + " 张图片" : "", others ? others + " 个文件" : ""].filter(Boolean).join(" · ");
}

export function QueueList({ wb, on }: { wb: Workbench; on: QueueHandlers }) {
  const [editing, setEditing] = useState<{ id: string; text: string } | null>(null);
  const { items, paused } = queueOf(wb, wb.state.conversation.openId.value);
  if (items.length === 0) return null;
  const busy = wb.derived.openTurn.value.busy.value;
  const save = () => {
    if (editing) on.edit(editing.id, editing.text);
    setEditing(null);
  };
  return (
    <section class="queue-list" aria-label="排队的消息" data-testid="queue-list">
      <div class="queue-head">
        <span class="queue-title">
          {paused ? "已暂停" : "排队中"} · {items.length} 条
        </span>
        {busy ? null : (
          <button type="button" class="ghost-button small" data-testid="queue-resume" onClick={on.resume}>
            继续发送
          </button>
        )}
      </div>
      <ol class="queue-items">
        {items.map((item, index) => (
          <li key={item.id} class="queue-item" data-testid="queue-item">
            {editing?.id === item.id ? (
              <textarea
                class="queue-edit"
                aria-label="编辑排队的消息"
                rows={2}
                value={editing.text}
                ref={(el) => el?.focus()}
                onInput={(e) => setEditing({ id: item.id, text: e.currentTarget.value })}
                onKeyDown={(e) => {
                  if (e.key === "Enter" && !e.shiftKey && !e.isComposing) {
                    e.preventDefault();
                    save();
                  } else if (e.key === "Escape") {
                    e.preventDefault();
                    setEditing(null);
                  }
                }}
              />
            ) : (
              <span class="queue-text" title={item.text}>
                {item.text}
              </span>
            )}
            {item.files?.length ? (
              <span class="queue-files" data-testid="queue-files">
                {queuedFilesLabel(item.files)}
              </span>
            ) : null}
            <span class="queue-actions">
              <button
                type="button"
                class="icon-button"
                title="上移"
                aria-label="上移"
                disabled={index === 0}
                onClick={() => on.move(item.id, -1)}
              >
                <ChevronUp size={14} />
              </button>
              <button
                type="button"
                class="icon-button"
                title="下移"
                aria-label="下移"
                disabled={index === items.length - 1}
                onClick={() => on.move(item.id, 1)}
              >
                <ChevronDown size={14} />
              </button>
              <button
                type="button"
                class="icon-button"
                title="编辑"
                aria-label="编辑"
                onClick={() => setEditing({ id: item.id, text: item.text })}
              >
                <Pencil size={13} />
              </button>
              <button
                type="button"
                class="icon-button"
                title="移除"
                aria-label="移除"
                onClick={() => on.remove(item.id)}
              >
                <X size={14} />
              </button>
              <button
                type="button"
                class="ghost-button small"
                data-testid="queue-send-now"
                onClick={() => on.sendNow(item.id)}
              >
                立即发送
              </button>
            </span>
          </li>
        ))}
      </ol>
    </section>
  );
}
