import type { ComponentChildren } from "preact";
import { ChevronLeft, X } from "lucide-preact";

/** Head of the providers, connect and manage views: back, title and line, close. */
export function PickerHead(props: {
  title: string;
  line: string;
  onBack(): void;
  onClose(): void;
  avatar?: ComponentChildren;
}) {
  return (
    <div class="picker-head">
      <button type="button" class="icon-button" aria-label="返回" title="返回" onClick={props.onBack}>
        <ChevronLeft size={16} />
      </button>
      {props.avatar}
      <div class="picker-head-text">
        <h2>{props.title}</h2>
        <p>{props.line}</p>
      </div>
      <button type="button" class="icon-button" aria-label="关闭" title="关闭" onClick={props.onClose}>
        <X size={16} />
      </button>
    </div>
  );
}
