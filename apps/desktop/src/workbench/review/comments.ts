// Comments on lines of a diff, as plain values: where a comment points, whether the lines it
// points at are still there, and the prompt that hands comments to the agent.
import type { DiffLine } from "./diff";

/** A commented line as it was when the comment was written. */
export interface QuotedLine {
  kind: "add" | "del" | "same";
  oldNo: number | null;
  newNo: number | null;
  text: string;
}

export interface ReviewComment {
  id: string;
  workspace: string;
  /** Relative to the workspace, as the review lists it. */
  file: string;
  lines: QuotedLine[];
  body: string;
  sent: boolean;
}

export type BodyLine = Exclude<DiffLine["kind"], "hunk" | "meta">;

/** The commentable lines between two picked ones, in diff order; a hunk header in between ends it. */
export function linesBetween(lines: readonly DiffLine[], a: number, b: number): QuotedLine[] {
  const [from, to] = a <= b ? [a, b] : [b, a];
  const out: QuotedLine[] = [];
  for (let i = from; i <= to && i < lines.length; i++) {
    const l = lines[i];
    if (l.kind === "hunk" || l.kind === "meta") {
      if (out.length > 0) break;
      continue;
    }
    out.push({ kind: l.kind, oldNo: l.oldNo, newNo: l.newNo, text: l.text });
  }
  return out;
}

export interface LineSpan {
  side: "new" | "old";
  start: number;
  end: number;
}

/** The new file's lines, unless every line was removed: then the old file's. */
export function spanOf(lines: readonly QuotedLine[]): LineSpan | null {
  const news = lines.flatMap((l) => (l.newNo === null ? [] : [l.newNo]));
  const olds = lines.flatMap((l) => (l.oldNo === null ? [] : [l.oldNo]));
  const nums = news.length > 0 ? news : olds;
  if (nums.length === 0) return null;
  return { side: news.length > 0 ? "new" : "old", start: Math.min(...nums), end: Math.max(...nums) };
}

export function spanLabel(span: LineSpan): string {
  const range = span.start === span.end ? `第 ${span.start} 行` : `第 ${span.start}–${span.end} 行`;
  return span.side === "old" ? `原文件${range}（已删除）` : range;
}

const sameLine = (a: QuotedLine, b: DiffLine) =>
  a.kind === b.kind && a.text === b.text && a.oldNo === b.oldNo && a.newNo === b.newNo;

/**
 * Where the comment's last line sits in the current diff, or null when any of its lines is no
 * longer there as it was: the comment is then outdated.
 */
export function anchorIndex(comment: ReviewComment, lines: readonly DiffLine[]): number | null {
  let last = -1;
  for (const quoted of comment.lines) {
    const at = lines.findIndex((l, i) => i > last && sameLine(quoted, l));
    if (at < 0) return null;
    last = at;
  }
  return last < 0 ? null : last;
}

const SIGN: Record<QuotedLine["kind"], string> = { add: "+", del: "-", same: " " };

/** A fence longer than any run of backticks in the quoted text. */
function fenceFor(text: string): string {
  const longest = Math.max(2, ...Array.from(text.matchAll(/`+/g), (m) => m[0].length));
  return "`".repeat(longest + 1);
}

export interface PromptComment {
  comment: ReviewComment;
  outdated: boolean;
}

/** One prompt for the agent holding each comment with its file, lines and the lines quoted. */
export function commentsPrompt(items: readonly PromptComment[]): string {
  const parts = [`请根据下面 ${items.length} 条代码审查评论修改代码：`];
  items.forEach(({ comment, outdated }, i) => {
    const span = spanOf(comment.lines);
    const where = `${i + 1}. ${comment.file}` + (span ? ` ${spanLabel(span)}` : "");
    const quoted = comment.lines.map((l) => SIGN[l.kind] + l.text).join("\n");
    const fence = fenceFor(quoted);
    parts.push(
      [
        where + (outdated ? "（评论之后这些行已有改动，以下是评论时的内容）" : ""),
        fence + "diff",
        quoted,
        fence,
        comment.body.trim(),
      ].join("\n"),
    );
  });
  return parts.join("\n\n");
}
