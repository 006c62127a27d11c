import type { ComponentChildren } from "preact";
import { X } from "lucide-preact";
import { useEffect, useRef } from "preact/hooks";

import { useDialogFocus } from "./use-dialog-focus";

/**
 * A dialog over the whole window; a click beside it (or Escape) closes it. It is never taller than
 * the window: the head stays at the top, the body scrolls, and a closing row of buttons
 * (`.dialog-actions` as the last child) stays at the bottom.
 */
export function Modal(props: {
  title: string;
  onClose(): void;
  children: ComponentChildren;
  testId?: string;
}) {
  const { onClose } = props;
  const dialog = useRef<HTMLDivElement>(null);
  useDialogFocus(dialog);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);
  return (
    <div class="backdrop" onClick={(e) => e.target === e.currentTarget && props.onClose()}>
      <div
        ref={dialog}
        class="dialog"
        role="dialog"
        aria-modal="true"
        aria-label={props.title}
        tabIndex={-1}
        data-testid={props.testId}
      >
        <div class="dialog-head">
          <h2>{props.title}</h2>
          <button type="button" class="icon-button" aria-label="关闭" title="关闭" onClick={props.onClose}>
            <X size={16} />
          </button>
        </div>
        <div class="dialog-body">{props.children}</div>
      </div>
    </div>
  );
}
