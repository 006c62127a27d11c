// What the review tab shows below its toolbar: an error, loading, an empty state or the rows.
import { useEffect } from "preact/hooks";

import { REVIEW_ROWS_STEP, type ReviewPanelModel } from "../../workbench/review/panel";
import { RevertConfirm } from "./RevertConfirm";
import { ReviewRow } from "./ReviewRow";

export function ReviewBody({ model }: { model: ReviewPanelModel }) {
  const record = model.record.value;
  const error = model.error.value;
  if (error) {
    return (
      <div class="panel-state is-error" role="alert">
        <p>{error}</p>
        <button type="button" class="ghost-button small" onClick={() => void model.loadReview()}>
          重试
        </button>
      </div>
    );
  }
  if (model.loading.value && !record) return <p class="panel-state faint">正在加载更改…</p>;
  if (record?.is_git && record.files.length === 0) {
    return (
      <div class="panel-state">
        <strong>尚无未提交的更改</strong>
        <p class="faint">项目改动会显示在这里。</p>
      </div>
    );
  }
  if (!record?.is_git) {
    return (
      <div class="panel-state">
        <strong>尚未跟踪更改</strong>
        <p class="faint">在此项目中跟踪、审查和撤销更改。</p>
        <button type="button" class="primary-button small" onClick={() => void model.initGit()}>
          创建 Git 仓库
        </button>
      </div>
    );
  }
  return <ReviewRows model={model} />;
}

function ReviewRows({ model }: { model: ReviewPanelModel }) {
  const rows = model.visibleFiles.value;
  const shown = Math.min(rows.length, model.rowsShown.value);
  useEffect(() => {
    if (shown >= Math.min(rows.length, REVIEW_ROWS_STEP)) return;
    // The first screenful is drawn alone; the rest of the step follows a screenful a frame.
    let frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(() => model.fillFirstStep());
    });
    return () => cancelAnimationFrame(frame);
  }, [model, shown, rows.length]);
  const selected = model.selected.value;
  return (
    <div class="review-rows" data-testid="review-rows">
      {model.revertAsk.value && <RevertConfirm model={model} path={model.revertAsk.value} />}
      {rows.slice(0, shown).map((file, i) => (
        <ReviewRow key={file.path} model={model} file={file} index={i} selected={i === selected} />
      ))}
      {shown < rows.length && (
        <button type="button" class="link-button review-more" onClick={() => model.showMoreRows()}>
          {`显示更多（还有 ${rows.length - shown} 个文件）`}
        </button>
      )}
    </div>
  );
}
