import type { ComponentChildren } from "preact";
import { X } from "lucide-preact";
import { useEffect } from "preact/hooks";

/** A dialog over the whole window; a click beside it (or Escape) closes it. */
export function Modal(props: {
  title: string;
  onClose(): void;
  children: ComponentChildren;
  testId?: string;
}) {
  const { onClose } = props;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && onClose();
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);
  return (
    <div class="backdrop" onClick={(e) => e.target === e.currentTarget && props.onClose()}>
      <div class="dialog" role="dialog" aria-label={props.title} data-testid={props.testId}>
        <div class="dialog-head">
          <h2>{props.title}</h2>
          <button type="button" class="icon-button" aria-label="关闭" title="关闭" onClick={props.onClose}>
            <X size={16} />
          </button>
        </div>
        {props.children}
      </div>
    </div>
  );
}
