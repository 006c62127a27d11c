// A diff drawn in the unified or the side-by-side style.
import { useMemo } from "preact/hooks";

import { parseDiff, splitRows, type DiffLine } from "../../workbench/review/diff";
import type { DiffStyle } from "../../workbench/review/panel";

const SIGN = { add: "+", del: "-", hunk: " ", meta: " ", same: " " } as const;

export function DiffView({ text, style }: { text: string; style: DiffStyle }) {
  const lines = useMemo(() => parseDiff(text), [text]);
  return (
    <div class="diff-scroll">
      <table class={"diff is-" + style} data-testid={"diff-" + style}>
        <tbody>{style === "unified" ? <UnifiedRows lines={lines} /> : <SplitRows lines={lines} />}</tbody>
      </table>
    </div>
  );
}

function num(n: number | null) {
  return n === null ? "" : String(n);
}

function UnifiedRows({ lines }: { lines: DiffLine[] }) {
  return (
    <>
      {lines.map((l, i) =>
        l.kind === "hunk" || l.kind === "meta" ? (
          <tr key={i} class={"is-" + l.kind}>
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

function SplitRows({ lines }: { lines: DiffLine[] }) {
  const rows = useMemo(() => splitRows(lines), [lines]);
  return (
    <>
      {rows.map((r, i) =>
        r.kind === "full" ? (
          <tr key={i} class={"is-" + r.line.kind}>
            <td class="diff-text" colSpan={4}>
              {r.line.text}
            </td>
          </tr>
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
