// One engine session in a history list: opens it, or renames or deletes it (after a confirm).
import { useState } from "preact/hooks";

import type { SessionRow } from "../../workbench/actions/palette";
import { useApp } from "../app-context";
import { Marked } from "./Marked";

export function HistoryRow({ row, onOpened }: { row: SessionRow; onOpened?(): void }) {
  const { history } = useApp();
  const [renaming, setRenaming] = useState<string | null>(null);
  const [confirming, setConfirming] = useState(false);
  const open = () => {
    history.open(row.id, row.messageId);
    onOpened?.();
  };
  const saveName = () => {
    if (renaming !== null && renaming.trim()) history.rename(row.id, renaming);
    setRenaming(null);
  };
  return (
    <div class="history-row" data-testid="history-row" data-session={row.id}>
      {renaming !== null ? (
        <input
          class="history-rename"
          aria-label="会话名称"
          value={renaming}
          ref={(el) => el?.focus()}
          onInput={(e) => setRenaming(e.currentTarget.value)}
          onKeyDown={(e) => {
            e.stopPropagation();
            if (e.key === "Enter") saveName();
            if (e.key === "Escape") setRenaming(null);
          }}
          onBlur={saveName}
        />
      ) : (
        <button type="button" class="history-open" onClick={open}>
          <span class="history-text">
            <span class="menu-label">
              <Marked pieces={row.labelPieces} />
            </span>
            {row.excerpt ? (
              <span class="history-excerpt" data-testid="history-excerpt">
                <Marked pieces={row.excerpt} />
              </span>
            ) : null}
          </span>
          <span class="menu-hint">{row.hint}</span>
        </button>
      )}
      {confirming ? (
        <>
          <button
            type="button"
            class="history-action danger"
            onClick={() => {
              setConfirming(false);
              history.remove(row.id);
            }}
          >
            确认删除
          </button>
          <button type="button" class="history-action" onClick={() => setConfirming(false)}>
            取消
          </button>
        </>
      ) : (
        <>
          <button type="button" class="history-action" onClick={() => setRenaming(row.label)}>
            重命名
          </button>
          <button type="button" class="history-action danger" onClick={() => setConfirming(true)}>
            删除会话
          </button>
        </>
      )}
    </div>
  );
}
