// Asks before a file's changes, or a large hunk of them, are undone.
import { useEffect, useRef } from "preact/hooks";

import type { ReviewPanelModel } from "../../workbench/review/panel";

export function RevertConfirm({ model, path }: { model: ReviewPanelModel; path: string }) {
  return (
    <div class="revert-confirm" role="alertdialog" aria-label="还原此文件" data-testid="revert-confirm">
      <p>
        还原 <span class="mono">{path}</span>？此文件未提交的更改将被丢弃（新文件移到回收站）。
      </p>
      <div class="revert-confirm-buttons">
        <button type="button" class="ghost-button small" onClick={() => model.cancelRevert()}>
          取消
        </button>
        <button
          type="button"
          class="ghost-button small danger"
          data-testid="revert-confirm-yes"
          onClick={() => void model.confirmRevert()}
        >
          还原
        </button>
      </div>
    </div>
  );
}

export function HunkConfirm({ model, changed }: { model: ReviewPanelModel; changed: number }) {
  // The question sits above the diff, which may be scrolled far below it: focus brings it into view.
  const cancel = useRef<HTMLButtonElement>(null);
  useEffect(() => cancel.current?.focus(), []);
  return (
    <div class="revert-confirm" role="alertdialog" aria-label="还原此块" data-testid="hunk-confirm">
      <p>{`还原这一块？其中 ${changed} 行更改将被丢弃。`}</p>
      <div class="revert-confirm-buttons">
        <button ref={cancel} type="button" class="ghost-button small" onClick={() => model.cancelHunk()}>
          取消
        </button>
        <button
          type="button"
          class="ghost-button small danger"
          data-testid="hunk-confirm-yes"
          onClick={() => void model.confirmHunk()}
        >
          还原
        </button>
      </div>
    </div>
  );
}
