// Asks before a file's changes are undone; names the file.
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
