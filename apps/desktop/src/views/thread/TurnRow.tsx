// The quiet row under an agent turn that changed files: undo the turn, or restore it once undone.
import { Redo2, Undo2 } from "lucide-preact";

import type { TurnRow as Row } from "../../workbench/turns/undo-offers";

export function TurnRow({
  row,
  disabled,
  restoring,
  onUndo,
  onRestore,
}: {
  row: Row;
  /** A turn runs, or another restore does. */
  disabled: boolean;
  restoring: boolean;
  onUndo(key: string): void;
  onRestore(key: string): void;
}) {
  if (row.undone) {
    return (
      <div class="turn-row is-undone" data-testid="turn-row">
        <span>已撤销本轮更改</span>
        {row.offer?.kind === "restore" ? (
          <button
            type="button"
            class="ghost-button small"
            disabled={disabled}
            aria-busy={restoring}
            data-testid="turn-restore"
            onClick={() => onRestore(row.key)}
          >
            <Redo2 size={13} aria-hidden="true" />
            {restoring ? "正在恢复…" : "恢复"}
          </button>
        ) : null}
      </div>
    );
  }
  return (
    <div class="turn-row" data-testid="turn-row">
      <span>本轮更改了 {row.files} 个文件</span>
      {row.offer?.kind === "undo" ? (
        <button
          type="button"
          class="ghost-button small"
          disabled={disabled}
          data-testid="turn-undo"
          onClick={() => onUndo(row.key)}
        >
          <Undo2 size={13} aria-hidden="true" />
          撤销本轮更改
        </button>
      ) : null}
    </div>
  );
}
