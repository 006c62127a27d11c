// A diff drawn in the unified or the side-by-side style; each hunk's header can put that hunk back.
import { Undo2 } from "lucide-preact";
import { useMemo } from "preact/hooks";

import { ariaShortcut, shortcutLabel } from "../../workbench/keys";
import { parseDiff, splitRows, type DiffLine } from "../../workbench/review/diff";
import { HUNK_REVERT_KEYS, isHunkRevertKey } from "../../workbench/review/hunk";
import type { DiffStyle } from "../../workbench/review/panel";

const SIGN = { add: "+", del: "-", hunk: " ", meta: " ", same: " " } as const;

interface Props {
  text: string;
  style: DiffStyle;
  /** Puts the n-th hunk back; absent where single hunks cannot be reverted. */
  onRevertHunk?: (index: number) => void;
}

export function DiffView({ text, style, onRevertHunk }: Props) {
  const lines = useMemo(() => parseDiff(text), [text]);
  return (
    <div class="diff-scroll">
      <table class={"diff is-" + style} data-testid={"diff-" + style}>
        <tbody>
          {style === "unified" ? (
            <UnifiedRows lines={lines} onRevertHunk={onRevertHunk} />
          ) : (
            <SplitRows lines={lines} onRevertHunk={onRevertHunk} />
          )}
        </tbody>
      </table>
    </div>
  );
}

function num(n: number | null) {
  return n === null ? "" : String(n);
}

interface RowsProps {
  lines: DiffLine[];
  onRevertHunk?: (index: number) => void;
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
}: {
  line: DiffLine;
  index: number;
  style: DiffStyle;
  onRevertHunk?: (index: number) => void;
}) {
  const revert = onRevertHunk && (() => onRevertHunk(index));
  const keyDown = (e: KeyboardEvent) => {
    if (!revert || !isHunkRevertKey(e)) return;
    e.preventDefault();
    e.stopPropagation();
    revert();
  };
  return (
    <tr class="is-hunk" tabIndex={revert ? 0 : undefined} onKeyDown={keyDown} data-hunk={index}>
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

function UnifiedRows({ lines, onRevertHunk }: RowsProps) {
  const hunks = useMemo(() => hunkIndexes(lines), [lines]);
  return (
    <>
      {lines.map((l, i) =>
        l.kind === "hunk" ? (
          <HunkRow key={i} line={l} index={hunks.get(l) ?? 0} style="unified" onRevertHunk={onRevertHunk} />
        ) : l.kind === "meta" ? (
          <tr key={i} class="is-meta">
            <td class="diff-no" />
            <td class="diff-no" />
            <td class="diff-text" colSpan={2}>
              {l.text}
            </td>
          </tr>
        ) : (
          <tr key={i} class={"is-" + l.kind}>
            <td class="diff-no">{num(l.oldNo)}</td>
            <td class="diff-no">{num(l.newNo)}</td>
            <td class="diff-sign">{SIGN[l.kind]}</td>
            <td class="diff-text">{l.text}</td>
          </tr>
        ),
      )}
    </>
  );
}

function SplitRows({ lines, onRevertHunk }: RowsProps) {
  const rows = useMemo(() => splitRows(lines), [lines]);
  const hunks = useMemo(() => hunkIndexes(lines), [lines]);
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
            />
          ) : (
            <tr key={i} class={"is-" + r.line.kind}>
              <td class="diff-text" colSpan={4}>
                {r.line.text}
              </td>
            </tr>
          )
        ) : (
          <tr key={i}>
            <td class={"diff-no is-" + (r.left?.kind ?? "empty")}>{num(r.left?.oldNo ?? null)}</td>
            <td class={"diff-text diff-half is-" + (r.left?.kind ?? "empty")}>{r.left?.text ?? ""}</td>
            <td class={"diff-no is-" + (r.right?.kind ?? "empty")}>{num(r.right?.newNo ?? null)}</td>
            <td class={"diff-text diff-half is-" + (r.right?.kind ?? "empty")}>{r.right?.text ?? ""}</td>
          </tr>
        ),
      )}
    </>
  );
}
