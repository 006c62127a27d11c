// One hunk of a file's diff turned around, so that applying it puts that hunk's old lines back
// and leaves the file's other changes as they are.
import { matchesShortcut, type KeyLike } from "../actions/keys";

const HEADER = /^@@ -(\d+)(?:,(\d+))? \+(\d+)(?:,(\d+))? @@/;
/** Hunks with more changed lines than this are reverted only after the user confirms. */
export const HUNK_CONFIRM_LINES = 20;

export interface ReverseHunk {
  /** The "@@" header and body, ready for the host; lines keep their own endings ("\r" too). */
  hunk: string;
  /** Added plus removed lines. */
  changed: number;
}

/**
 * Whether single hunks of this diff can be put back: a change inside an existing text file. A new
 * or deleted file is one hunk that is the whole file; the file's own undo serves there.
 */
export function hunksRevertible(diff: string): boolean {
  const lines = diff.split("\n");
  const firstHunk = lines.findIndex((l) => l.startsWith("@@"));
  if (firstHunk < 0) return false;
  return !lines
    .slice(0, firstHunk)
    .some((l) => l.startsWith("new file") || l.startsWith("deleted file") || l.startsWith("Binary files"));
}

/** The `index`-th hunk of `diff` (counting from 0) turned around; null when there is none. */
export function reverseHunk(diff: string, index: number): ReverseHunk | null {
  const lines = diff.split("\n");
  let seen = -1;
  for (let i = 0; i < lines.length; i++) {
    const m = HEADER.exec(lines[i]);
    if (!m || ++seen !== index) continue;
    const [oldStart, oldCount, newStart, newCount] = [m[1], m[2] ?? "1", m[3], m[4] ?? "1"];
    // The counts end the body: a removed "-- x" line past them would be the next file's header.
    let oldLeft = Number(oldCount);
    let newLeft = Number(newCount);
    const body: string[] = [];
    let changed = 0;
    for (let j = i + 1; j < lines.length; j++) {
      const line = lines[j];
      const sign = line[0];
      if (sign === "\\") {
        body.push(line);
        continue;
      }
      if (oldLeft <= 0 && newLeft <= 0) break;
      if (sign === " ") {
        oldLeft--;
        newLeft--;
        body.push(line);
      } else if (sign === "-" || sign === "+") {
        if (sign === "-") oldLeft--;
        else newLeft--;
        changed++;
        body.push((sign === "-" ? "+" : "-") + line.slice(1));
      } else {
        break;
      }
    }
    if (oldLeft !== 0 || newLeft !== 0) return null;
    const head = `@@ -${newStart},${newCount} +${oldStart},${oldCount} @@`;
    return { hunk: [head, ...body].join("\n") + "\n", changed };
  }
  return null;
}

/** Whether putting this hunk back asks first. */
export function hunkNeedsConfirm(changed: number): boolean {
  return changed > HUNK_CONFIRM_LINES;
}

/** The focused hunk's shortcut ("Mod" is Ctrl, ⌘ on macOS). */
export const HUNK_REVERT_KEYS = "Mod+Backspace";

export function isHunkRevertKey(k: KeyLike): boolean {
  return matchesShortcut(HUNK_REVERT_KEYS, k);
}
