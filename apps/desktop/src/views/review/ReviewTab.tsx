// The review tab: toolbar, filter and the changed files of the workspace.
import { RefreshCw } from "lucide-preact";

import { moveSelection } from "../../workbench/review/files";
import type { ReviewPanelModel } from "../../workbench/review/panel";
import { CommitBox } from "./CommitBox";
import { ReviewBody } from "./ReviewBody";
import { ReviewFilter } from "./ReviewFilter";
import { SendComments } from "./SendComments";

export function ReviewTab({ model }: { model: ReviewPanelModel }) {
  const record = model.record.value;
  const count = record?.files.length ?? 0;
  const style = model.diffStyle.value;
  const onKeyDown = (e: KeyboardEvent) => {
    const rows = model.visibleFiles.peek();
    const next = moveSelection(e.key, model.selected.peek(), Math.min(rows.length, model.rowsShown.peek()));
    if (next !== null) {
      e.preventDefault();
      model.select(next);
      return;
    }
    const target = e.target as HTMLElement;
    // Enter on a focused hunk belongs to the diff, not to the file row around it.
    const inRow = target.tagName === "BUTTON" || target.closest(".diff") !== null;
    if (e.key === "Enter" && !inRow && model.selected.peek() >= 0) {
      e.preventDefault();
      model.toggleRow(rows[model.selected.peek()].path);
    }
  };
  return (
    <div class="side-panel-body review-tab" onKeyDown={onKeyDown}>
      <div class="review-toolbar">
        <div class="review-summary">
          <strong>{record?.is_git ? "未提交的更改" : "尚未跟踪更改"}</strong>
          {record?.branch && <span class="review-branch mono">{record.branch}</span>}
          <span class="faint">{count > 0 ? `${count} 个文件已更改` : "无更改"}</span>
        </div>
        <div class="review-tools">
          <div class="segmented" role="group" aria-label="差异样式">
            <button
              type="button"
              class={style === "unified" ? "is-active" : ""}
              title="统一差异"
              onClick={() => (model.diffStyle.value = "unified")}
            >
              统一
            </button>
            <button
              type="button"
              class={style === "split" ? "is-active" : ""}
              title="分栏差异"
              onClick={() => (model.diffStyle.value = "split")}
            >
              分栏
            </button>
          </div>
          <button
            type="button"
            class="icon-button"
            title="刷新"
            aria-label="刷新"
            data-testid="review-refresh"
            onClick={() => model.refresh()}
          >
            <RefreshCw size={14} />
          </button>
        </div>
      </div>
      {record?.is_git && !model.error.value && <CommitBox commit={model.commit} />}
      <SendComments model={model.comments} />
      {count > 0 && <ReviewFilter model={model} />}
      <ReviewBody model={model} />
    </div>
  );
}
