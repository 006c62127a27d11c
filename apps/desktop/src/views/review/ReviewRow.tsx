// One changed file: badge, path, counts and chevron; expanded, its actions and its diff.
import { ChevronDown, ChevronRight, ExternalLink, FolderOpen, MessageSquare, Undo2 } from "lucide-preact";
import { useEffect, useRef } from "preact/hooks";

import { revealLabel } from "../../workbench/actions/keys";
import { fileBadge, rowCounts, type RowCounts } from "../../workbench/review/files";
import { hunksRevertible } from "../../workbench/review/hunk";
import type { ReviewPanelModel } from "../../workbench/review/panel";
import type { ChangedFile } from "../../workbench/review/port";
import { PathText } from "../PathText";
import { DiffView } from "./DiffView";
import { OutdatedComments, useLineComments } from "./LineComments";
import { HunkConfirm } from "./RevertConfirm";

interface Props {
  model: ReviewPanelModel;
  file: ChangedFile;
  index: number;
  selected: boolean;
}

export function ReviewRow({ model, file, index, selected }: Props) {
  const open = model.expanded.value.has(file.path);
  const badge = fileBadge(file.status);
  const head = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    if (selected) head.current?.scrollIntoView({ block: "nearest" });
  }, [selected]);
  return (
    <div
      class={"review-row" + (open ? " is-open" : "") + (selected ? " is-selected" : "")}
      data-path={file.path}
    >
      <div class="review-row-line">
        <input
          type="checkbox"
          class="review-check"
          aria-label={"提交 " + file.path}
          data-testid="commit-check"
          checked={model.commit.isChosen(file.path)}
          onChange={() => model.commit.toggle(file.path)}
        />
        <button
          ref={head}
          type="button"
          class="review-row-head"
          title={file.path}
          aria-expanded={open}
          onClick={() => {
            model.select(index);
            model.toggleRow(file.path);
          }}
        >
          <span class={"badge is-" + badge.style}>{badge.letter}</span>
          <PathText path={file.path} max={ROW_PATH_CHARS} />
          <CommentCount count={model.comments.openCount(file.path)} />
          <RowCountsCell counts={rowCounts(file, model.counted.value)} />
          {open ? <ChevronDown size={14} /> : <ChevronRight size={14} />}
        </button>
      </div>
      {open && (
        <div class="review-row-body">
          <div class="review-row-actions">
            <button type="button" class="ghost-button small" onClick={() => void model.openFile(file.path)}>
              <ExternalLink size={12} /> 打开文件
            </button>
            <button type="button" class="ghost-button small" onClick={() => model.revealFile(file.path)}>
              <FolderOpen size={12} /> {revealLabel()}
            </button>
            <button
              type="button"
              class="ghost-button small danger"
              data-testid="revert-file"
              onClick={() => model.askRevert(file.path)}
            >
              <Undo2 size={12} /> 还原此文件
            </button>
          </div>
          <RowDiff model={model} path={file.path} />
        </div>
      )}
    </div>
  );
}

// About what the panel's default width leaves beside the badge and the counts.
const ROW_PATH_CHARS = 44;

function CommentCount({ count }: { count: number }) {
  if (count === 0) return null;
  return (
    <span class="review-comment-count" title={`${count} 条评论`} data-testid="row-comment-count">
      <MessageSquare size={11} />
      {count}
    </span>
  );
}

// No counts yet: none rather than zeros.
function RowCountsCell({ counts }: { counts: RowCounts }) {
  if (counts.kind === "none") return <span class="review-counts" />;
  if (counts.kind === "large") return <span class="review-counts faint">大文件</span>;
  return (
    <span class="review-counts mono">
      <span class="count-add">+{counts.added}</span> <span class="count-del">-{counts.removed}</span>
    </span>
  );
}

function RowDiff({ model, path }: { model: ReviewPanelModel; path: string }) {
  const entry = model.diffs.value.get(path);
  if (entry?.state === "error") return <p class="diff-error">{entry.error}</p>;
  if (entry?.state !== "text" || entry.text === "") return <p class="faint diff-loading">正在加载差异…</p>;
  return <ShownDiff model={model} path={path} text={entry.text} />;
}

function ShownDiff({ model, path, text }: { model: ReviewPanelModel; path: string; text: string }) {
  const ask = model.hunkAsk.value;
  const lines = model.linesOf(text);
  const { commenting, outdated } = useLineComments(model.comments, path, lines);
  return (
    <>
      {ask?.path === path && <HunkConfirm model={model} changed={ask.changed} />}
      <OutdatedComments model={model.comments} comments={outdated} />
      <DiffView
        text={text}
        lines={lines}
        style={model.diffStyle.value}
        onRevertHunk={hunksRevertible(text) ? (index) => model.revertHunk(path, index) : undefined}
        commenting={commenting}
      />
    </>
  );
}
