// Reads a unified diff text into numbered lines, and pairs them for the side-by-side style. A
// file's own header lines (diff --git, index, modes, ---/+++) are left out: the row above the diff
// already names the file and its state.

export type DiffKind = "hunk" | "meta" | "add" | "del" | "same";

export interface DiffLine {
  kind: DiffKind;
  text: string;
  oldNo: number | null;
  newNo: number | null;
}

export type SplitRow =
  { kind: "pair"; left: DiffLine | null; right: DiffLine | null } | { kind: "full"; line: DiffLine };

const HUNK = /^@@ -(\d+)(?:,(\d+))? \+(\d+)(?:,(\d+))? @@/;
const FILE_HEADERS = ["diff --git", "index ", "new file", "deleted file", "old mode", "new mode"];
const NAME_HEADERS = ["--- ", "+++ "];
const META_PREFIXES = ["similarity ", "rename ", "\\ No newline"];

export function parseDiff(text: string): DiffLine[] {
  const out: DiffLine[] = [];
  let oldNo = 0;
  let newNo = 0;
  // "--- " and "+++ " are file headers only before a file's first hunk: inside a hunk a removed
  // "-- comment" or an added "++ x" looks the same. A hunk ends when its counts are used up.
  let inHunk = false;
  let oldLeft = 0;
  let newLeft = 0;
  const meta = (line: string) => out.push({ kind: "meta", text: line, oldNo: null, newNo: null });
  for (const line of text.split("\n")) {
    if (line.startsWith("@@")) {
      const m = HUNK.exec(line);
      if (m) {
        oldNo = Number(m[1]);
        newNo = Number(m[3]);
        oldLeft = m[2] === undefined ? 1 : Number(m[2]);
        newLeft = m[4] === undefined ? 1 : Number(m[4]);
      } else {
        // Counts unknown: the body runs to the next file.
        oldLeft = newLeft = Infinity;
      }
      inHunk = oldLeft > 0 || newLeft > 0;
      out.push({ kind: "hunk", text: line, oldNo: null, newNo: null });
      continue;
    }
    if (line.startsWith("diff --git")) inHunk = false;
    // A hunk's lines start with a sign, so these words start only headers.
    if (FILE_HEADERS.some((p) => line.startsWith(p))) continue;
    if (!inHunk && NAME_HEADERS.some((p) => line.startsWith(p))) continue;
    if (META_PREFIXES.some((p) => line.startsWith(p))) {
      meta(line);
      continue;
    }
    if (line.startsWith("+")) {
      out.push({ kind: "add", text: line.slice(1), oldNo: null, newNo: newNo++ });
      newLeft--;
    } else if (line.startsWith("-")) {
      out.push({ kind: "del", text: line.slice(1), oldNo: oldNo++, newNo: null });
      oldLeft--;
    } else if (line.startsWith(" ")) {
      out.push({ kind: "same", text: line.slice(1), oldNo: oldNo++, newNo: newNo++ });
      oldLeft--;
      newLeft--;
    } else if (line.trim() !== "") {
      meta(line);
      continue;
    } else {
      continue;
    }
    if (oldLeft <= 0 && newLeft <= 0) inHunk = false;
  }
  return out;
}

export function splitRows(lines: readonly DiffLine[]): SplitRow[] {
  const rows: SplitRow[] = [];
  let i = 0;
  while (i < lines.length) {
    const line = lines[i];
    if (line.kind === "del" || line.kind === "add") {
      const dels: DiffLine[] = [];
      const adds: DiffLine[] = [];
      while (i < lines.length && lines[i].kind === "del") dels.push(lines[i++]);
      while (i < lines.length && lines[i].kind === "add") adds.push(lines[i++]);
      for (let k = 0; k < Math.max(dels.length, adds.length); k++) {
        rows.push({ kind: "pair", left: dels[k] ?? null, right: adds[k] ?? null });
      }
    } else if (line.kind === "same") {
      rows.push({ kind: "pair", left: line, right: line });
      i++;
    } else {
      rows.push({ kind: "full", line });
      i++;
    }
  }
  return rows;
}
