// A diff drawn in the unified or the side-by-side style; each hunk's header can put that hunk back,
// and a line's number picks it for a comment (shift extends the pick).
import { Undo2 } from "lucide-preact";
import type { ComponentChildren } from "preact";
import { Fragment } from "preact";
import { useMemo } from "preact/hooks";

import { ariaShortcut, shortcutLabel } from "../../workbench/actions/keys";
import { parseDiff, splitRows, type DiffLine } from "../../workbench/review/diff";
import { HUNK_REVERT_KEYS, isHunkRevertKey } from "../../workbench/review/hunk";
import type { DiffStyle } from "../../workbench/review/panel";

const SIGN = { add: "+", del: "-", hunk: " ", meta: " ", same: " " } as const;

/** Picking lines for a comment, and what is drawn below a line (its comments, the form). */
export interface DiffCommenting {
  /** Indexes of the picked lines, first to last. */
  picked: { from: number; to: number } | null;
  onPick(index: number, extend: boolean): void;
  after(index: number): ComponentChildren;
}

interface Props {
  text: string;
  /** The text parsed, when the caller has it already. */
  lines?: DiffLine[];
  style: DiffStyle;
  /** Puts the n-th hunk back; absent where single hunks cannot be reverted. */
  onRevertHunk?: (index: number) => void;
  commenting?: DiffCommenting;
}

export function DiffView({ text, lines: given, style, onRevertHunk, commenting }: Props) {
  const lines = useMemo(() => given ?? parseDiff(text), [given, text]);
  const rows: RowsProps = { lines, onRevertHunk, commenting };
  return (
    <div class="diff-scroll">
      <table
        class={"diff is-" + style}
        data-testid={"diff-" + style}
        onKeyDown={commenting && ((e) => pickByKey(e, commenting))}
      >
        <tbody>{style === "unified" ? <UnifiedRows {...rows} /> : <SplitRows {...rows} />}</tbody>
      </table>
    </div>
  );
}

/**
 * From a focused hunk header the arrows go through its lines, and Enter picks the focused line
 * for a comment (Shift+Enter extends the pick), as a click on its number does.
 */
function pickByKey(e: KeyboardEvent, commenting: DiffCommenting): void {
  const row = (e.target as HTMLElement).closest("tr");
  const table = e.currentTarget as HTMLElement;
  if (!row || !table.contains(row)) return;
  if (e.key === "ArrowDown" || e.key === "ArrowUp") {
    const stops = [...table.querySelectorAll<HTMLElement>("tr[data-pick], tr.is-hunk[tabindex]")];
    const at = stops.indexOf(row);
    const next = stops[at + (e.key === "ArrowDown" ? 1 : -1)];
    if (at < 0 || !next) return;
    e.preventDefault();
    e.stopPropagation();
    next.focus();
  } else if ((e.key === "Enter" || e.key === " ") && row.dataset.pick !== undefined && e.target === row) {
    e.preventDefault();
    e.stopPropagation();
    commenting.onPick(Number(row.dataset.pick), e.shiftKey);
  }
}

function num(n: number | null) {
  return n === null ? "" : String(n);
}

interface RowsProps {
  lines: DiffLine[];
  onRevertHunk?: (index: number) => void;
  commenting?: DiffCommenting;
}

const PICK_TITLE = "评论此行（按住 Shift 点击可选多行）";

// A line's number: a click picks the line for a comment.
function Gutter({
  n,
  index,
  kind,
  commenting,
}: {
  n: number | null;
  index: number | null;
  kind?: string;
  commenting?: DiffCommenting;
}) {
  const cls = "diff-no" + (kind ? " is-" + kind : "");
  if (!commenting || index === null) return <td class={cls}>{num(n)}</td>;
  return (
    <td
      class={cls + " is-pickable"}
      title={PICK_TITLE}
      data-line={index}
      onMouseDown={(e) => e.shiftKey && e.preventDefault()}
      onClick={(e) => commenting.onPick(index, e.shiftKey)}
    >
      {num(n)}
    </td>
  );
}

const isPicked = (c: DiffCommenting | undefined, i: number | null) =>
  c?.picked != null && i !== null && i >= c.picked.from && i <= c.picked.to;

// Whatever belongs below a line: nothing, or one full-width row.
function AfterRow({ commenting, index }: { commenting?: DiffCommenting; index: number | null }) {
  const content = commenting && index !== null ? commenting.after(index) : null;
  if (content === null || content === undefined || content === false) return null;
  return (
    <tr class="diff-after">
      <td colSpan={4}>{content}</td>
    </tr>
  );
}

/** Hunk rows numbered in order, so a header row knows which hunk it heads. */
function hunkIndexes(lines: readonly DiffLine[]): Map<DiffLine, number> {
  const indexes = new Map<DiffLine, number>();
  for (const l of lines) if (l.kind === "hunk") indexes.set(l, indexes.size);
  return indexes;
}

// The hunk's header: focusable, so the shortcut puts back the hunk that has the focus.
function HunkRow({
  line,
  index,
  style,
  onRevertHunk,
  focusable,
}: {
  line: DiffLine;
  index: number;
  style: DiffStyle;
  onRevertHunk?: (index: number) => void;
  /** Its lines can be picked from the keyboard, starting here. */
  focusable?: boolean;
}) {
  const revert = onRevertHunk && (() => onRevertHunk(index));
  const keyDown = (e: KeyboardEvent) => {
    if (!revert || !isHunkRevertKey(e)) return;
    e.preventDefault();
    e.stopPropagation();
    revert();
  };
  return (
    <tr class="is-hunk" tabIndex={revert || focusable ? 0 : undefined} onKeyDown={keyDown} data-hunk={index}>
      {style === "unified" && <td class="diff-no" />}
      {style === "unified" && <td class="diff-no" />}
      <td class="diff-text" colSpan={style === "unified" ? 2 : 4}>
        <div class="diff-hunk-head">
          <span>{line.text}</span>
          {revert && (
            <button
              type="button"
              class="hunk-revert"
              title={`还原此块（${shortcutLabel(HUNK_REVERT_KEYS)}）`}
              aria-keyshortcuts={ariaShortcut(HUNK_REVERT_KEYS)}
              data-testid="revert-hunk"
              onClick={revert}
            >
              <Undo2 size={11} /> 还原此块
            </button>
          )}
        </div>
      </td>
    </tr>
  );
}

function UnifiedRows({ lines, onRevertHunk, commenting }: RowsProps) {
  const hunks = useMemo(() => hunkIndexes(lines), [lines]);
  return (
    <>
      {lines.map((l, i) =>
        l.kind === "hunk" ? (
          <HunkRow
            key={i}
            line={l}
            index={hunks.get(l) ?? 0}
            style="unified"
            onRevertHunk={onRevertHunk}
            focusable={!!commenting}
          />
        ) : l.kind === "meta" ? (
          <tr key={i} class="is-meta">
            <td class="diff-no" />
            <td class="diff-no" />
            <td class="diff-text" colSpan={2}>
              {l.text}
            </td>
          </tr>
        ) : (
          <Fragment key={i}>
            <tr
              class={"is-" + l.kind + (isPicked(commenting, i) ? " is-picked" : "")}
              tabIndex={commenting ? -1 : undefined}
              data-pick={commenting ? i : undefined}
            >
              <Gutter n={l.oldNo} index={i} commenting={commenting} />
              <Gutter n={l.newNo} index={i} commenting={commenting} />
              <td class="diff-sign">{SIGN[l.kind]}</td>
              <td class="diff-text">{l.text}</td>
            </tr>
            <AfterRow commenting={commenting} index={i} />
          </Fragment>
        ),
      )}
    </>
  );
}

function SplitRows({ lines, onRevertHunk, commenting }: RowsProps) {
  const rows = useMemo(() => splitRows(lines), [lines]);
  const hunks = useMemo(() => hunkIndexes(lines), [lines]);
  const indexOf = useMemo(() => new Map(lines.map((l, i) => [l, i])), [lines]);
  const at = (l: DiffLine | null) => (l ? (indexOf.get(l) ?? null) : null);
  return (
    <>
      {rows.map((r, i) =>
        r.kind === "full" ? (
          r.line.kind === "hunk" ? (
            <HunkRow
              key={i}
              line={r.line}
              index={hunks.get(r.line) ?? 0}
              style="split"
              onRevertHunk={onRevertHunk}
              focusable={!!commenting}
            />
          ) : (
            <tr key={i} class={"is-" + r.line.kind}>
              <td class="diff-text" colSpan={4}>
                {r.line.text}
              </td>
            </tr>
          )
        ) : (
          <PairRow
            key={i}
            left={r.left}
            right={r.right}
            l={at(r.left)}
            r={at(r.right)}
            commenting={commenting}
          />
        ),
      )}
    </>
  );
}

function PairRow({
  left,
  right,
  l,
  r,
  commenting,
}: {
  left: DiffLine | null;
  right: DiffLine | null;
  l: number | null;
  r: number | null;
  commenting?: DiffCommenting;
}) {
  const picked = (i: number | null) => (isPicked(commenting, i) ? " is-picked" : "");
  const lk = left?.kind ?? "empty";
  const rk = right?.kind ?? "empty";
  return (
    <>
      <tr tabIndex={commenting ? -1 : undefined} data-pick={commenting ? (r ?? l ?? undefined) : undefined}>
        <Gutter n={left?.oldNo ?? null} index={l} kind={lk + picked(l)} commenting={commenting} />
        <td class={"diff-text diff-half is-" + lk + picked(l)}>{left?.text ?? ""}</td>
        <Gutter n={right?.newNo ?? null} index={r} kind={rk + picked(r)} commenting={commenting} />
        <td class={"diff-text diff-half is-" + rk + picked(r)}>{right?.text ?? ""}</td>
      </tr>
      {/* A context line is one line on both sides: its comments once. */}
      <AfterRow commenting={commenting} index={l} />
      {r !== l && <AfterRow commenting={commenting} index={r} />}
    </>
  );
}
