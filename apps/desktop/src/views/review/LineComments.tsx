// A file's comments in its diff: each below its last line, the form below the picked lines, and
// the comments whose lines have changed since, above the diff.
import { Trash2 } from "lucide-preact";
import { useEffect, useRef } from "preact/hooks";

import type { CommentsModel } from "../../workbench/review/comment-model";
import { anchorIndex, spanLabel, spanOf, type ReviewComment } from "../../workbench/review/comments";
import type { DiffLine } from "../../workbench/review/diff";
import type { DiffCommenting } from "./DiffView";

/** The file's comments placed on the diff's lines; those without a place are outdated. */
export function useLineComments(
  model: CommentsModel,
  file: string,
  lines: readonly DiffLine[],
): { commenting: DiffCommenting; outdated: ReviewComment[] } {
  const comments = model.ofFile(file);
  const pick = model.pick.value?.file === file ? model.pick.value : null;
  // A file holds a handful of comments: placing them on each render costs little.
  const placed = { at: new Map<number, ReviewComment[]>(), outdated: [] as ReviewComment[] };
  for (const c of comments) {
    const index = anchorIndex(c, lines);
    if (index === null) placed.outdated.push(c);
    else placed.at.set(index, [...(placed.at.get(index) ?? []), c]);
  }
  const picked = pick && { from: Math.min(pick.anchor, pick.focus), to: Math.max(pick.anchor, pick.focus) };
  const commenting: DiffCommenting = {
    picked,
    onPick: (index, extend) => model.pickLine(file, index, extend),
    after: (index) => {
      const here = placed.at.get(index);
      const form = picked?.to === index;
      if (!here && !form) return null;
      return (
        <div class="line-comments">
          {here?.map((c) => (
            <CommentCard key={c.id} model={model} comment={c} />
          ))}
          {form && <CommentForm model={model} />}
        </div>
      );
    },
  };
  return { commenting, outdated: placed.outdated };
}

export function OutdatedComments({ model, comments }: { model: CommentsModel; comments: ReviewComment[] }) {
  if (comments.length === 0) return null;
  return (
    <div class="line-comments is-outdated" data-testid="outdated-comments">
      {comments.map((c) => (
        <CommentCard key={c.id} model={model} comment={c} outdated />
      ))}
    </div>
  );
}

const SIGN = { add: "+", del: "-", same: " " } as const;

function CommentCard({
  model,
  comment,
  outdated,
}: {
  model: CommentsModel;
  comment: ReviewComment;
  outdated?: boolean;
}) {
  const span = spanOf(comment.lines);
  return (
    <div class={"line-comment" + (comment.sent ? " is-sent" : "")} data-testid="line-comment">
      <div class="line-comment-head">
        <span class="faint">{span ? spanLabel(span) : ""}</span>
        {outdated && <span class="line-comment-tag is-outdated">已过时</span>}
        {comment.sent && <span class="line-comment-tag">已发送</span>}
        <button
          type="button"
          class="icon-button small"
          title="删除评论"
          aria-label="删除评论"
          onClick={() => model.remove(comment.id)}
        >
          <Trash2 size={12} />
        </button>
      </div>
      {outdated && (
        <pre class="line-comment-quote">{comment.lines.map((l) => SIGN[l.kind] + l.text).join("\n")}</pre>
      )}
      <p class="line-comment-body">{comment.body}</p>
    </div>
  );
}

function CommentForm({ model }: { model: CommentsModel }) {
  const field = useRef<HTMLTextAreaElement>(null);
  useEffect(() => field.current?.focus(), []);
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      model.cancel();
    } else if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) {
      e.preventDefault();
      model.save();
    }
  };
  return (
    <div class="comment-form" data-testid="comment-form">
      <textarea
        ref={field}
        rows={2}
        class="comment-field"
        placeholder="写下评论，发送给 Corvane 修改"
        aria-label="评论"
        data-testid="comment-field"
        value={model.draft.value}
        onInput={(e) => (model.draft.value = e.currentTarget.value)}
        onKeyDown={onKeyDown}
      />
      {model.error.value && (
        <p class="commit-error" role="alert">
          {model.error.value}
        </p>
      )}
      <div class="comment-form-actions">
        <button type="button" class="ghost-button small" onClick={() => model.cancel()}>
          取消
        </button>
        <button
          type="button"
          class="primary-button small"
          data-testid="comment-save"
          onClick={() => model.save()}
        >
          添加评论
        </button>
      </div>
    </div>
  );
}
