// A user message being edited in place: Enter sends, Shift+Enter breaks the line, Esc cancels.
import { useEffect, useRef } from "preact/hooks";

import type { MessageEdit } from "../../workbench/types";

export interface EditHandlers {
  text(text: string): void;
  submit(): void;
  cancel(): void;
}

export function EditBox({ edit, busy, on }: { edit: MessageEdit; busy: boolean; on: EditHandlers }) {
  const box = useRef<HTMLTextAreaElement>(null);
  useEffect(() => {
    const el = box.current;
    if (!el) return;
    el.focus({ preventScroll: true });
    el.scrollIntoView({ block: "center" });
    el.setSelectionRange(el.value.length, el.value.length);
  }, [edit.messageId]);
  useEffect(() => {
    const el = box.current;
    if (!el) return;
    el.style.height = "auto";
    el.style.height = Math.min(el.scrollHeight, 320) + "px";
  }, [edit.text]);
  return (
    <div class="message user editing" data-testid="edit-box">
      <div class="edit-box">
        <textarea
          ref={box}
          class="edit-text"
          aria-label="编辑消息"
          value={edit.text}
          rows={1}
          onInput={(e) => on.text((e.target as HTMLTextAreaElement).value)}
          onKeyDown={(e) => {
            if (e.key === "Escape") {
              e.preventDefault();
              on.cancel();
            } else if (e.key === "Enter" && !e.shiftKey && !e.isComposing) {
              e.preventDefault();
              on.submit();
            }
          }}
        />
        <p class="edit-note">发送后，这条消息之后的对话会被回退，它们改过的文件也会还原。</p>
        <div class="edit-actions">
          <button type="button" class="ghost-button small" onClick={on.cancel}>
            取消
          </button>
          <button
            type="button"
            class="primary-button small"
            data-testid="edit-send"
            disabled={busy || !edit.text.trim()}
            onClick={on.submit}
          >
            发送
          </button>
        </div>
      </div>
    </div>
  );
}
