// "移除" for an entry of the app's own file; a second step confirms before anything is written.
import type { ExtensionsPanel } from "../../workbench/extensions/panel";

interface Props {
  panel: ExtensionsPanel;
  /** Identifies the row among all rows of the panel. */
  rowKey: string;
  label: string;
  onRemove(): void;
}

export function RemoveControl({ panel, rowKey, label, onRemove }: Props) {
  const busy = panel.busy.value;
  if (panel.confirming.value !== rowKey) {
    return (
      <button
        type="button"
        class="ghost-button small"
        disabled={busy}
        aria-label={"移除 " + label}
        onClick={() => panel.confirmRemoval(rowKey)}
      >
        移除
      </button>
    );
  }
  return (
    <span class="extension-confirm">
      <button type="button" class="ghost-button small danger" disabled={busy} onClick={onRemove}>
        确认移除
      </button>
      <button type="button" class="ghost-button small" onClick={() => panel.confirmRemoval(null)}>
        取消
      </button>
    </span>
  );
}
